#pragma once

#include "platform/SharingItem.h"

#include <QList>
#include <QString>

namespace platform {

class SharingService;

// Hears how a sharing service did with the items it was given. Every operation is optional.
// Called on the main thread, after performWithItems() returned.
class SharingServiceDelegate
{
public:
    virtual ~SharingServiceDelegate() = default;

    virtual void didShareItems(SharingService &service, const QList<SharingItem> &items)
    {
        Q_UNUSED(service);
        Q_UNUSED(items);
    }
    // `error` is a sentence a person can read.
    virtual void didFailToShareItems(SharingService &service, const QList<SharingItem> &items,
                                     const QString &error)
    {
        Q_UNUSED(service);
        Q_UNUSED(items);
        Q_UNUSED(error);
    }
};

} // namespace platform
