#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace browser {

class Scheduler;
class UrlCommand;
class UrlCommandTarget;

// Obeys the commands of the "glimmerfold://" scheme:
//
//   showEntitiyWithFileName/NAME          brings the window forward, then selects the photo NAME
//   selectEntitiesWithIndexesInRange/L/N  brings the window forward, then after `selectionDelay`
//                                         selects the N photos from index L
//   bringToFront                          brings the window forward now and again after
//                                         `bringToFrontRepeat`
//
// Numbers read as signed 32-bit integers by their leading digits. Commands with too few arguments,
// unknown commands, "reload" and texts without "://" do nothing, without a message.
//
// Main thread only. The target and the scheduler must outlive the dispatcher; steps still pending
// when the dispatcher is destroyed do nothing.
class UrlCommandDispatcher : public QObject
{
    Q_OBJECT
public:
    struct Timing
    {
        std::chrono::milliseconds bringToFrontRepeat{200};
        std::chrono::milliseconds selectionDelay{2000};
    };

    UrlCommandDispatcher(UrlCommandTarget &target, Scheduler &scheduler);
    UrlCommandDispatcher(UrlCommandTarget &target, Scheduler &scheduler, Timing timing);

    // Runs the command a URL text holds.
    void handleURL(const QString &url);
    void run(const UrlCommand &command);

private:
    // Brings the window forward at once and queues `followUp`, if any, on the main thread.
    void bringToFront(std::function<void()> followUp = {});

    UrlCommandTarget &m_target;
    Scheduler &m_scheduler;
    Timing m_timing;
};

} // namespace browser
