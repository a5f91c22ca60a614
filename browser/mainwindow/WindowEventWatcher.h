#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWindow;
class QWidget;

namespace browser {

// Turns what happens to a top-level window into the window delegate's and the tracking area's
// calls: full screen entered and left, the window becoming and ceasing to be the key (active)
// window, a sheet (a modal dialog that blocks the window) coming and going, resizes, and the
// pointer entering, leaving and moving over the window, with or without a button held.
//
// Pointer moves are taken from the window's platform window, which sees every move before any
// widget in it does. Main thread only; the window must outlive the watcher or the watcher is
// destroyed with it.
class WindowEventWatcher : public QObject
{
    Q_OBJECT
public:
    explicit WindowEventWatcher(QWidget *window);
    ~WindowEventWatcher() override;

    bool isFullScreen() const { return m_fullScreen; }

signals:
    void fullScreenEntered();
    void fullScreenExited();
    void becameKey();
    void resignedKey();
    void sheetBegan();
    void sheetEnded();
    void resized();
    void pointerEntered();
    void pointerExited();
    // The pointer's position in the window's coordinates.
    void pointerMoved(const QPoint &position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindowHandle();

    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
    bool m_fullScreen = false;
    bool m_blocked = false;
};

} // namespace browser
