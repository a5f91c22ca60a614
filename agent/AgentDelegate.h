#pragma once

#include "agent/FolderSnapshot.h"
#include "agent/TYSpotlightQueryDelegate.h"
#include "agent/TerminationHold.h"
#include "photolibrary/PSPhotostreamAccess.h"
#include "photolibrary/PSPhotostreamDelegate.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/Workspace.h"

#include <QFuture>
#include <QObject>

#include <chrono>
#include <memory>

namespace photolibrary {
class GFCopyPhotostreamEntitiesHelper;
}

namespace agent {

class GFUserNotificationHandler;
class TYSpotlightQuery;

// One run of the agent: scan the photo folder into the database, tell the user and a running
// browser about new photos, refresh the widget feed, remove the launch agent when the browser is
// gone, and end once all of that is done. Main thread; create it as a shared object.
class AgentDelegate : public QObject,
                      public photolibrary::PSPhotostreamDelegate,
                      public TYSpotlightQueryDelegate,
                      public std::enable_shared_from_this<AgentDelegate>
{
    Q_OBJECT

public:
    struct Services
    {
        std::unique_ptr<platform::DistributedNotificationCenter> distributedNotifications;
        std::unique_ptr<platform::Workspace> workspace;
        GFUserNotificationHandler *userNotifications = nullptr;
        photolibrary::PSPhotostreamAccess::Locations locations;
        QString feedFolder;
        std::chrono::milliseconds terminationDelay{2000};
        std::chrono::milliseconds newEntitiesDelay{1000};
        // How long the application search may take before the host counts as found.
        std::chrono::milliseconds appSearchTimeout{10000};
        // How often a scan is repeated when the folder changed while it ran.
        int maximumRescans = 3;
    };

    // The services of a real run: session bus, desktop, the standard folders.
    static Services standardServices();

    explicit AgentDelegate(Services services, QObject *parent = nullptr);
    ~AgentDelegate() override;

    // The start-up sequence; call once the event loop runs.
    void applicationDidFinishLaunching();

    void checkUninstallationRequired();
    void uninstall();

    // Photo library callbacks.
    void entitySetDidChange() override {}
    void scanDidFinish(qint64 newEntities) override;
    void initialScanDidFinish(qint64) override {}
    void scanProgressChanged(qint64, qint64) override {}
    void initialLoadDidFinish(quint64) override {}
    void loadDidFinish(quint64 loaded) override;
    void databaseDoesExist() override {}
    void databaseDoesNotExist() override;
    void photostreamIsNotAvailable() override;
    void gainReadAccessRequired() override {}

    // Host lookup callback, on the query's thread.
    void spotlightQueryDidFinishWithResult(TYSpotlightQuery *query,
                                           const QStringList &result) override;

signals:
    // The run is over; the program should end now.
    void terminationRequested();

private:
    void startScan();
    void reportScanOutcome(qint64 newEntities);
    void writeFeedAndRelease();
    void terminateWhenDone();

    Services m_services;
    std::unique_ptr<photolibrary::PSPhotostreamAccess> m_photostream;
    std::unique_ptr<photolibrary::GFCopyPhotostreamEntitiesHelper> m_feed;
    std::unique_ptr<TYSpotlightQuery> m_query;
    TerminationHold m_hold;
    FolderSnapshot m_folderBeforeScan;
    qint64 m_newEntities = 0;
    int m_rescans = 0;
    QFuture<void> m_feedWritten;
};

} // namespace agent
