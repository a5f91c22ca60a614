#include "agent/AgentDelegate.h"

#include "agent/GFLaunchAgentHelper.h"
#include "agent/GFUserNotificationHandler.h"
#include "agent/PhotoFolderWatcher.h"
#include "agent/TYSpotlightQuery.h"
#include "photolibrary/GFCopyPhotostreamEntitiesHelper.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/SystemLog.h"
#include "platform/Workspace.h"

#include <QSettings>
#include <QTimer>

#include <malloc.h>

namespace agent {

namespace {

const QString scanLevel = QStringLiteral("scan");
const QString hostCheckLevel = QStringLiteral("host check");
const QString settleLevel = QStringLiteral("settle");
const QString notificationLevel = QStringLiteral("notification");
const QString commandLevel = QStringLiteral("command");

void log(const QString &line)
{
    platform::SystemLog::agent(line);
}

} // namespace

AgentDelegate::Services AgentDelegate::standardServices()
{
    Services services;
    services.distributedNotifications = platform::DistributedNotificationCenter::create();
    services.workspace = platform::Workspace::create();
    services.userNotifications = &GFUserNotificationHandler::sharedInstance();
    services.locations = photolibrary::PSPhotostreamAccess::Locations::standard();
    services.feedFolder = photolibrary::GFCopyPhotostreamEntitiesHelper::standardFeedFolder();
    const QSettings preferences(photolibrary::PhotoFolder::preferencesFilePath(),
                                QSettings::IniFormat);
    bool valid = false;
    const qint64 seconds = preferences.value(notificationLifetimeKey()).toLongLong(&valid);
    if (valid && seconds > 0)
        services.notificationLifetime = std::chrono::seconds(std::min<qint64>(seconds, 24 * 3600));
    return services;
}

AgentDelegate::AgentDelegate(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    log(QStringLiteral("glimmerfoldd starting (%1).").arg(QStringLiteral(__TIME__)));
    connect(&m_hold, &TerminationHold::released, this, &AgentDelegate::terminateWhenDone);
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, [this] { m_hold.release(settleLevel); });
    m_notificationLifetime.setSingleShot(true);
    connect(&m_notificationLifetime, &QTimer::timeout, this, [this] {
        if (m_services.userNotifications)
            m_services.userNotifications->removeStandingNotification();
    });
    if (GFUserNotificationHandler *handler = m_services.userNotifications) {
        connect(handler, &GFUserNotificationHandler::standingNotificationEnded, this,
                &AgentDelegate::onNotificationEnded);
        // A click's command must reach the browser before the run ends.
        connect(handler, &GFUserNotificationHandler::commandSending, this,
                [this] { m_hold.take(commandLevel); });
        connect(handler, &GFUserNotificationHandler::commandSent, this,
                [this] { m_hold.release(commandLevel); });
    }
}

AgentDelegate::~AgentDelegate()
{
    if (m_query)
        m_query->wait();
    if (m_photostream)
        m_photostream->setDelegate(nullptr);
}

void AgentDelegate::applicationDidFinishLaunching()
{
    m_services.distributedNotifications->post(QStringLiteral("GlimmerfoldScanWillStart"));
    // A click reaches only a process that runs, and a run stays while its notification stands, so
    // a launch is always a folder change or the first load, never a click.
    m_photostream = std::make_unique<photolibrary::PSPhotostreamAccess>(m_services.locations);
    m_photostream->setDelegate(this);
    // A run that ends between storing new photos and announcing them leaves this marker behind,
    // and the next run announces them.
    if (!m_services.locations.databasePath.isEmpty())
        m_photostream->setAnnouncementMarker(m_services.locations.databasePath +
                                             QStringLiteral(".unannounced"));
    m_feed = std::make_unique<photolibrary::GFCopyPhotostreamEntitiesHelper>(*m_photostream,
                                                                             m_services.feedFolder);
    // Watching starts before the first scan, so that nothing written while it runs is missed.
    m_watcher = std::make_unique<PhotoFolderWatcher>(m_photostream->photoFolder());
    connect(m_watcher.get(), &PhotoFolderWatcher::changed, this, &AgentDelegate::onFolderChanged);
    if (m_photostream->photostreamDirectoryExists())
        m_watcher->start();

    m_hold.take(scanLevel);
    startScan();
    m_hold.take(hostCheckLevel);
    checkUninstallationRequired();
}

void AgentDelegate::startScan()
{
    m_folderChanged = false;
    m_photostream->scan();
}

void AgentDelegate::onFolderChanged()
{
    if (m_ending)
        return;
    // The browser named another photo folder since this run started: what changes here no longer
    // belongs in the index, and the browser's refresh of the launch agent starts a run for the new
    // folder. A notification of this run is taken away, which ends the run.
    if (photolibrary::PhotoFolder::fromPreferences() != m_photostream->photoFolder()) {
        if (!m_folderLeft) {
            m_folderLeft = true;
            log(QStringLiteral("The photo folder is no longer %1; this run scans it no more.")
                    .arg(m_photostream->photostreamDirectoryPath()));
        }
        m_folderChanged = false;
        if (m_services.userNotifications)
            m_services.userNotifications->removeStandingNotification();
        return;
    }
    if (m_hold.holds(scanLevel)) {
        m_folderChanged = true; // scanned again once the current pass is over
        return;
    }
    m_hold.take(scanLevel);
    m_rescans = 0;
    startScan();
}

void AgentDelegate::scanDidFinish(qint64 newEntities)
{
    // With the announcement marker the library counts everything since the marker, over every
    // scan until the announcement is done; without it each scan counts its own.
    m_newEntities =
        m_photostream->hasAnnouncementMarker() ? newEntities : m_newEntities + newEntities;
    // A photo written while the scan ran is scanned before the announcement, so that one
    // notification tells of both.
    if (m_folderChanged && !m_folderLeft && m_rescans < m_services.maximumRescans) {
        ++m_rescans;
        startScan();
        return;
    }
    reportScanOutcome();
}

void AgentDelegate::reportScanOutcome()
{
    GFUserNotificationHandler *handler = m_services.userNotifications;
    const bool standing = handler && handler->standingNotification() != 0;
    if (m_newEntities <= m_announced) {
        if (!standing) {
            m_photostream->announcementDone();
            // Nobody would answer the notifications that an ended run left standing.
            if (handler)
                handler->removeOrphanedNotifications();
        }
        m_services.distributedNotifications->post(
            QStringLiteral("GlimmerfoldNoNewEntitiesAvailable"));
        // The feed is rewritten on every run, so a feed that an earlier run left half-written or
        // never wrote (it ended between its commit and the feed) is whole again.
        m_photostream->reloadUpToIndex(20);
        return;
    }
    QImage preview;
    if (const auto newest = m_photostream->entityAtIndex(0))
        preview = GFUserNotificationHandler::previewForPhoto(newest->path());
    if (handler)
        handler->postUserNotificationForNumberOfNewEntities(
            quint64(m_newEntities), preview, GFUserNotificationHandler::Placement::InPlace);
    m_announced = m_newEntities;
    if (handler && handler->standingNotification() != 0) {
        // The photos count as announced once the notification is answered or gone: a run that
        // ends before that leaves the marker, and the next run announces them again in place
        // of the notification left behind.
        m_hold.take(notificationLevel);
        m_notificationLifetime.start(m_services.notificationLifetime);
    } else {
        m_photostream->announcementDone();
    }
    QTimer::singleShot(m_services.newEntitiesDelay, this, [this] {
        m_services.distributedNotifications->post(
            QStringLiteral("GlimmerfoldNewEntitiesAvailable"));
    });
    m_photostream->reloadUpToIndex(20);
}

void AgentDelegate::onNotificationEnded()
{
    m_notificationLifetime.stop();
    m_photostream->announcementDone();
    m_newEntities = 0;
    m_announced = 0;
    m_hold.release(notificationLevel);
}

void AgentDelegate::loadDidFinish(quint64)
{
    writeFeedAndRelease();
}

void AgentDelegate::databaseDoesNotExist()
{
    log(QStringLiteral("Failed, application database does not exist."));
    scanPassEnded();
}

void AgentDelegate::photostreamIsNotAvailable()
{
    scanPassEnded();
}

void AgentDelegate::writeFeedAndRelease()
{
    m_feedWritten = m_feed->copyLastEntityFilesToSandbox(16);
    scanPassEnded();
}

void AgentDelegate::scanPassEnded()
{
    if (!m_hold.holds(scanLevel))
        return; // the pass already ended (the folder was missing, and the scan ran on)
    if (m_folderChanged && !m_ending) {
        m_rescans = 0;
        startScan();
        return;
    }
    // A run may now wait long for its notification: the records in memory are let go (the next
    // pass reads what it needs from the database) and what they held goes back to the system.
    m_photostream->forgetLoadedEntities([] { malloc_trim(0); });
    // The delayed notification and the feed still run for a moment.
    m_hold.take(settleLevel);
    m_settle.start(m_services.terminationDelay);
    m_hold.release(scanLevel);
}

void AgentDelegate::checkUninstallationRequired()
{
    if (!m_services.workspace
             ->absolutePathForAppBundleWithIdentifier(QStringLiteral("me.tessaly.glimmerfold"))
             .isEmpty()) {
        m_hold.release(hostCheckLevel);
        return;
    }
    log(QStringLiteral("Did not find host application via its bundle identifier."));
    m_query = TYSpotlightQuery::queryWithDelegate(weak_from_this());
    m_query->setTimeout(m_services.appSearchTimeout);
    m_query->query(QStringLiteral("Glimmerfold"), {QStringLiteral("kind:application")});
}

void AgentDelegate::spotlightQueryDidFinishWithResult(TYSpotlightQuery *query,
                                                      const QStringList &result)
{
    const bool timedOut = query && query->timedOut();
    const qint64 seconds = query ? query->timeout().count() / 1000 : 0;
    QMetaObject::invokeMethod(
        this,
        [this, found = !result.isEmpty(), timedOut, seconds] {
            if (timedOut) {
                // Without an answer the browser may well exist: removing the launch agent on a
                // guess would stop every later run.
                log(QStringLiteral("The application search gave no answer within %1 seconds; the "
                                   "host application counts as found.")
                        .arg(seconds));
            } else if (!found) {
                uninstall();
            }
            m_hold.release(hostCheckLevel);
        },
        Qt::QueuedConnection);
}

void AgentDelegate::uninstall()
{
    log(QStringLiteral("Will uninstall launch agent."));
    const bool removed = GFLaunchAgentHelper::uninstallLaunchAgent();
    log(QStringLiteral("Did try to uninstall launch agent with success: %1")
            .arg(removed ? QStringLiteral("YES") : QStringLiteral("NO")));
}

void AgentDelegate::terminateWhenDone()
{
    m_ending = true;
    // The feed, if still being written, finishes.
    m_feedWritten.waitForFinished();
    // The application search reported already, but its thread may still hold the delegate it
    // reported to. Were that the last hold, the delegate would end on the search's thread and
    // wait there for that very thread: the program ends only once the thread has let go.
    if (m_query)
        m_query->wait();
    // Folders that appeared during the run are watched from now on, so a photo written into one
    // later starts the next run.
    if (!GFLaunchAgentHelper::updateWatchPaths())
        log(QStringLiteral("Could not bring the launch agent's watched folders up to date; photos "
                           "written into new folders are indexed at the next run."));
    emit terminationRequested();
}

} // namespace agent
