#pragma once

#include <QtGlobal>

namespace photolibrary {

// What the photo library tells its owner. Every call arrives on the main thread.
class PSPhotostreamDelegate
{
public:
    virtual ~PSPhotostreamDelegate() = default;

    // The in-memory list changed: a new photo of a scan, vanished photos removed, a load that
    // found photos, a hide that hid some.
    virtual void entitySetDidChange() = 0;
    virtual void scanDidFinish(qint64 newEntities) = 0;
    // After scanDidFinish when no load had found photos and no scan had completed before.
    virtual void initialScanDidFinish(qint64 newEntities) = 0;
    // (0, files found so far) while collecting, then (index, file count) while importing.
    virtual void scanProgressChanged(qint64 current, qint64 total) = 0;
    virtual void initialLoadDidFinish(quint64 loaded) = 0;
    virtual void loadDidFinish(quint64 loaded) = 0;
    virtual void databaseDoesExist() = 0;
    virtual void databaseDoesNotExist() = 0;
    virtual void photostreamIsNotAvailable() = 0;
    virtual void gainReadAccessRequired() = 0;
    virtual void numberOfEntitiesWereHidden(quint64 hidden) { Q_UNUSED(hidden) }
};

} // namespace photolibrary
