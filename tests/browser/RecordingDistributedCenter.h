#pragma once

#include "platform/DistributedNotificationCenter.h"

#include <QList>
#include <QPair>

// Keeps every notification posted through it as (name, object); delivers nothing.
class RecordingDistributedCenter final : public platform::DistributedNotificationCenter
{
public:
    void post(const QString &name, const QString &object) override
    {
        posted.append({name, object});
    }

    QList<QPair<QString, QString>> posted;
};
