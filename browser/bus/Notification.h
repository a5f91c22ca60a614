#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace browser {

// One in-process notification: its name, the object that posted it and an optional payload.
struct Notification
{
    QString name;
    // Identifies the poster; only compared, never dereferenced, so it may dangle once the poster
    // is gone.
    const void *sender = nullptr;
    // Absent when the poster attached no payload at all.
    std::optional<QVariantMap> userInfo;
};

} // namespace browser
