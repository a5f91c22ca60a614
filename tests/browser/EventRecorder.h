#pragma once

#include "browser/bus/NotificationBasedActor.h"

#include <QList>

#include <functional>

// Hears every event code from 0 to 11 on a centre and keeps them in order, with their objects.
// `whileHandling` runs inside each delivery, to look at the world as the poster left it.
class EventRecorder : public browser::NotificationBasedActor
{
public:
    explicit EventRecorder(browser::NotificationCenter *center)
        : NotificationBasedActor(center)
    {
        for (qint32 code = 0; code <= 11; ++code)
            subscribe(code);
    }

    QList<qint32> codes;
    QList<QVariant> objects;
    std::function<void(qint32)> whileHandling;

protected:
    void notification(qint32 code, const QVariant &object) override
    {
        codes << code;
        objects << object;
        if (whileHandling)
            whileHandling(code);
    }
};
