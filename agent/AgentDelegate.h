#pragma once

#include "agent/TYSpotlightQueryDelegate.h"
#include "agent/TerminationHold.h"
#include "photolibrary/PSPhotostreamAccess.h"
#include "photolibrary/PSPhotostreamDelegate.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/Workspace.h"

#include <QFuture>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

namespace photolibrary {
class GFCopyPhotostreamEntitiesHelper;
}

namespace agent {

class GFUserNotificationHandler;
class PhotoFolderWatcher;
class TYSpotlightQuery;

// One run of the agent: scan the photo folder into the database, tell the user and a running
// browser about new photos, refresh the widget feed, remove the launch agent when the browser is
// gone, and end once all of that is done.
//
// A click on a notification reaches only the process that posted it, so a run that posted one
// stays while it stands: until it is clicked (the browser is then asked to show the new photos),
// closed, or `notificationLifetime` has passed, when the run closes it itself. Meanwhile it holds
// no database connection and watches the photo folder; a change is scanned and the notification
// updated in place with the new total. Main thread; create it as a shared object.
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
        // How long a notification of the run may stand before the run closes it and ends.
        std::chrono::milliseconds notificationLifetime{std::chrono::minutes(15)};
    };

    // The preference that shortens or lengthens `notificationLifetime`, in seconds.
    static QString notificationLifetimeKey() { return QStringLiteral("NotificationLifetime"); }

    // The services of a real run: session bus, desktop, the standard folders, and the
    // preferences file of the browser.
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
    void reportScanOutcome();
    void writeFeedAndRelease();
    // A scan pass (scan, reload, feed) is over: scan again if the folder changed meanwhile,
    // otherwise let the run settle.
    void scanPassEnded();
    void onFolderChanged();
    void onNotificationEnded();
    void terminateWhenDone();

    Services m_services;
    std::unique_ptr<photolibrary::PSPhotostreamAccess> m_photostream;
    std::unique_ptr<photolibrary::GFCopyPhotostreamEntitiesHelper> m_feed;
    std::unique_ptr<TYSpotlightQuery> m_query;
    std::unique_ptr<PhotoFolderWatcher> m_watcher;
    TerminationHold m_hold;
    QTimer m_settle;               // the wait after a scan pass for the work it left running
    QTimer m_notificationLifetime; // single shot: closes the standing notification
    qint64 m_newEntities = 0;      // new photos of the run, announced or not
    qint64 m_announced = 0;        // of those, the number the notification shows
    int m_rescans = 0;
    bool m_folderChanged = false; // during the current scan pass
    bool m_folderLeft = false;    // the preferences name another photo folder now
    bool m_ending = false;
    QFuture<void> m_feedWritten;
};

} // namespace agent
