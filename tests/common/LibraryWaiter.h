#pragma once

#include "photolibrary/PSPhotostreamDelegate.h"

#include <QEventLoop>

namespace photolibrary {
class PSPhotostreamAccess;
}

// Runs a library's scan to its end on the calling (main) thread's event loop: the scan runs on
// the library's queue and reports back here, as in the programs. For tests, tools and benchmarks.
class LibraryWaiter final : public photolibrary::PSPhotostreamDelegate
{
public:
    // Scans and returns once the scan has finished; false when there was no photo folder.
    static bool scanToTheEnd(photolibrary::PSPhotostreamAccess &library);

    void entitySetDidChange() override {}
    void scanDidFinish(qint64) override { m_loop.exit(0); }
    void initialScanDidFinish(qint64) override {}
    void scanProgressChanged(qint64, qint64) override {}
    void initialLoadDidFinish(quint64) override {}
    void loadDidFinish(quint64) override {}
    void databaseDoesExist() override {}
    void databaseDoesNotExist() override {}
    void photostreamIsNotAvailable() override { m_loop.exit(1); }
    void gainReadAccessRequired() override {}

private:
    QEventLoop m_loop;
};
