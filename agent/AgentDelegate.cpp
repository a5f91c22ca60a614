#include "agent/AgentDelegate.h"

#include "agent/GFLaunchAgentHelper.h"
#include "agent/GFUserNotificationHandler.h"
#include "agent/TYSpotlightQuery.h"
#include "photolibrary/GFCopyPhotostreamEntitiesHelper.h"
#include "photolibrary/PhotoImageLoader.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/SystemLog.h"
#include "platform/Workspace.h"

#include <QTimer>

namespace agent {

namespace {

const QString scanLevel = QStringLiteral("scan");
const QString hostCheckLevel = QStringLiteral("host check");

void log(const QString &line)
{
    platform::SystemLog::agent(line);
}

// The notification's preview: the photo decoded at about the size a notification shows.
QImage previewOf(const photolibrary::PSPhotostreamEntity &photo)
{
    const auto size = photolibrary::PhotoImageLoader::displaySize(photo.path());
    if (!size)
        return {};
    return photolibrary::PhotoImageLoader::loadScaled(photo.path(),
                                                      size->scaled(256, 256, Qt::KeepAspectRatio));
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
    return services;
}

AgentDelegate::AgentDelegate(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    log(QStringLiteral("glimmerfoldd starting (%1).").arg(QStringLiteral(__TIME__)));
    connect(&m_hold, &TerminationHold::released, this, &AgentDelegate::terminateWhenDone);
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
    // A click on a notification of an earlier run reaches the browser through the desktop entry
    // named in the notification, so a launch is always a folder change or the first load.
    m_photostream = std::make_unique<photolibrary::PSPhotostreamAccess>(m_services.locations);
    m_photostream->setDelegate(this);
    // A run that ends between storing new photos and announcing them leaves this marker behind,
    // and the next run announces them.
    if (!m_services.locations.databasePath.isEmpty())
        m_photostream->setAnnouncementMarker(m_services.locations.databasePath +
                                             QStringLiteral(".unannounced"));
    m_feed = std::make_unique<photolibrary::GFCopyPhotostreamEntitiesHelper>(*m_photostream,
                                                                             m_services.feedFolder);

    m_hold.take(scanLevel);
    startScan();
    m_hold.take(hostCheckLevel);
    checkUninstallationRequired();
}

void AgentDelegate::startScan()
{
    m_folderBeforeScan = FolderSnapshot::take(m_photostream->photostreamDirectoryPath());
    m_photostream->scan();
}

void AgentDelegate::scanDidFinish(qint64 newEntities)
{
    // With the announcement marker the library counts everything since the marker, over every
    // scan of the run; without it each scan counts its own.
    m_newEntities =
        m_photostream->hasAnnouncementMarker() ? newEntities : m_newEntities + newEntities;
    // The desktop starts the agent for changes directly in the photo folder only; a photo written
    // into a sub-folder while the scan ran would otherwise wait for an unrelated later change.
    if (m_rescans < m_services.maximumRescans &&
        !(FolderSnapshot::take(m_photostream->photostreamDirectoryPath()) == m_folderBeforeScan)) {
        ++m_rescans;
        startScan();
        return;
    }
    reportScanOutcome(m_newEntities);
}

void AgentDelegate::reportScanOutcome(qint64 newEntities)
{
    if (newEntities < 1) {
        m_photostream->announcementDone();
        m_services.distributedNotifications->post(
            QStringLiteral("GlimmerfoldNoNewEntitiesAvailable"));
        // The feed is rewritten on every run, so a feed that an earlier run left half-written or
        // never wrote (it ended between its commit and the feed) is whole again.
        m_photostream->reloadUpToIndex(20);
        return;
    }
    QImage preview;
    if (const auto newest = m_photostream->entityAtIndex(0))
        preview = previewOf(*newest);
    if (m_services.userNotifications)
        m_services.userNotifications->postUserNotificationForNumberOfNewEntities(
            quint64(newEntities), preview);
    m_photostream->announcementDone();
    QTimer::singleShot(m_services.newEntitiesDelay, this, [this] {
        m_services.distributedNotifications->post(
            QStringLiteral("GlimmerfoldNewEntitiesAvailable"));
    });
    m_photostream->reloadUpToIndex(20);
}

void AgentDelegate::loadDidFinish(quint64)
{
    writeFeedAndRelease();
}

void AgentDelegate::databaseDoesNotExist()
{
    log(QStringLiteral("Failed, application database does not exist."));
    m_hold.release(scanLevel);
}

void AgentDelegate::photostreamIsNotAvailable()
{
    m_hold.release(scanLevel);
}

void AgentDelegate::writeFeedAndRelease()
{
    m_feedWritten = m_feed->copyLastEntityFilesToSandbox(16);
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
    // The delay lets the delayed notification go out; the feed, if still being written, finishes.
    QTimer::singleShot(m_services.terminationDelay, this, [this] {
        m_feedWritten.waitForFinished();
        emit terminationRequested();
    });
}

} // namespace agent
