#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class InstanceChannel;
}

namespace browser {

// The rule that keeps one browser running per user session: a process that finds another one
// running hands its URL to it and ends; the running one obeys the URL as if it had been opened
// directly. A process started without a URL hands over "glimmerfold://bringToFront/", so the
// running window comes forward. Main thread only.
class SingleInstance
{
public:
    enum class Outcome {
        FirstInstance, // keep running; hand-overs arrive through the channel
        HandedOver,    // the running instance took the URL; end now, successfully
        Failed,        // no instance could be claimed nor reached; end with an error
    };

    // The URL a process hands over: its first argument after the program, or the bring-to-front
    // command when it has none.
    static QString handOverUrl(const QStringList &arguments);

    // Claims the channel, or hands `url` to the running instance. When that instance ends during
    // the hand-over, claiming is tried again, `attempts` times in all. A channel that cannot be
    // used makes this process the first instance: it runs on its own.
    static Outcome enforce(platform::InstanceChannel &channel, const QString &url,
                           int attempts = 3);
};

} // namespace browser
