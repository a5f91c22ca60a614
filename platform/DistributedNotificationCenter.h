#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace platform {

// Notifications between the programs of one user session: a name and an object text, posted by
// one process and received by every listener. On Linux these are session-bus signals
// ("Posted" on interface "me.tessaly.glimmerfold.DistributedNotificationCenter", path
// "/me/tessaly/glimmerfold/DistributedNotificationCenter"). Main thread.
class DistributedNotificationCenter : public QObject
{
    Q_OBJECT

public:
    // The session bus's centre; one with no bus posts nothing and receives nothing.
    static std::unique_ptr<DistributedNotificationCenter> create(QObject *parent = nullptr);

    using QObject::QObject;
    ~DistributedNotificationCenter() override = default;

    virtual void post(const QString &name, const QString &object = QString()) = 0;

signals:
    void received(const QString &name, const QString &object);
};

} // namespace platform
