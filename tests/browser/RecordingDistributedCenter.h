#pragma once

#include "platform/DistributedNotificationCenter.h"

#include <QPair>

// Remembers every notification posted, with its object, and delivers none.
class RecordingDistributedCenter final : public platform::DistributedNotificationCenter
{
public:
    void post(const QString &name, const QString &object) override
    {
        posted << qMakePair(name, object);
    }

    QList<QPair<QString, QString>> posted;
};
