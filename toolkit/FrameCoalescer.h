#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace toolkit {

// Runs an action at most once per event-loop turn and per frame however often it is asked for:
// a first scan reports every stored photo, and redoing the grid (or the progress text) for each
// would make the scan quadratic. The first request after a quiet frame runs on the next turn of the
// event loop; later ones wait for the rest of the frame. Main thread only.
class FrameCoalescer : public QObject
{
    Q_OBJECT
public:
    static constexpr int frameMilliseconds() { return 16; }

    explicit FrameCoalescer(std::function<void()> action, QObject *parent = nullptr);

    void request();
    bool isPending() const { return m_timer.isActive(); }
    // Runs a pending action now (before anything that relies on its result), else nothing.
    void flush();

private:
    void run();

    std::function<void()> m_action;
    QTimer m_timer;
    QElapsedTimer m_sinceLastRun;
};

} // namespace toolkit
