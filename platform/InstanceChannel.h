#pragma once

#include <QObject>
#include <QString>

namespace platform {

// Keeps a program to one running instance per user session: the first process claims the channel
// and receives the URLs that later processes hand over to it.
class InstanceChannel : public QObject
{
    Q_OBJECT
public:
    enum class Claim {
        FirstInstance,  // this process is the running instance; urlReceived() reports hand-overs
        AlreadyRunning, // another process is; hand the URL over to it
        Unavailable,    // the channel cannot be used here, so no instance can be found
    };

    using QObject::QObject;
    ~InstanceChannel() override = default;

    // Tries to become the running instance. Main thread only.
    virtual Claim claim() = 0;
    // Hands `url` to the running instance and waits for it to take it; false when it did not (it
    // may have ended meanwhile). Main thread only.
    virtual bool handOver(const QString &url) = 0;

signals:
    // A later process handed over `url`. The text comes from another process: untrusted.
    void urlReceived(const QString &url);
};

} // namespace platform
