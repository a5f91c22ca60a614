/*
 * Wraps a notification center and a URL command sender. It posts the count of new photos and
 * remembers the id of the notification it treats as standing. A click on a notification becomes a
 * glimmerfold URL sent to the browser. The center's activated and ended signals drive
 * handleUserNotification and onEnded. The sender's finished signal is passed on as commandSent,
 * which pairs with the commandSending emitted before each send.
 */
#include "agent/GFUserNotificationHandler.h"

#include "photolibrary/PhotoImageLoader.h"

#include "photolibrary/DirectoryLocations.h"
#include "platform/StringTable.h"
#include "platform/SystemLog.h"
#include "platform/UrlCommandSender.h"
#include "platform/UserNotificationCenter.h"

namespace agent {

namespace {

QString uiText(const char *key)
{
    return platform::StringTable::text(QStringLiteral("UI"), QString::fromLatin1(key));
}

} // namespace

QImage GFUserNotificationHandler::previewForPhoto(const QString &path)
{
    // Fits the photo inside 256 by 256 and keeps its aspect ratio, e.g. 4000x3000 becomes 256x192.
    return photolibrary::PhotoImageLoader::loadDrawn(
        path, [](const QSize &photo) { return photo.scaled(256, 256, Qt::KeepAspectRatio); });
}

GFUserNotificationHandler &GFUserNotificationHandler::sharedInstance()
{
    // Created on the first call and never deleted, so it lives until the process exits.
    static GFUserNotificationHandler *instance = new GFUserNotificationHandler(
        platform::UserNotificationCenter::create(standardStandingFile()),
        platform::UrlCommandSender::create());
    return *instance;
}

QString GFUserNotificationHandler::standardStandingFile()
{
    const auto folder =
        photolibrary::DirectoryLocations::applicationSupportDirectoryWithApplicationName(
            QStringLiteral("me.tessaly.glimmerfold"));
    // With no folder the path is empty.
    return folder ? *folder + QStringLiteral("/standing-notifications.json") : QString();
}

GFUserNotificationHandler::GFUserNotificationHandler(
    std::unique_ptr<platform::UserNotificationCenter> center,
    std::unique_ptr<platform::UrlCommandSender> sender, QObject *parent)
    : QObject(parent)
    , m_center(std::move(center))
    , m_sender(std::move(sender))
{
    connect(m_center.get(), &platform::UserNotificationCenter::activated, this,
            &GFUserNotificationHandler::handleUserNotification);
    connect(m_center.get(), &platform::UserNotificationCenter::ended, this,
            &GFUserNotificationHandler::onEnded);
    connect(m_sender.get(), &platform::UrlCommandSender::finished, this,
            &GFUserNotificationHandler::commandSent);
}

GFUserNotificationHandler::~GFUserNotificationHandler() = default;

void GFUserNotificationHandler::postUserNotificationForNumberOfNewEntities(
    quint64 count, const QImage &previewImage, Placement placement)
{
    // Posts nothing for a count of zero or when the center is unavailable, and m_standing is left
    // as it was.
    if (count == 0 || !m_center->isAvailable())
        return;
    platform::UserNotification notification;
    notification.title =
        count == 1 ? uiText("oneAddedEntity") : uiText("kAddedEntities").arg(count);
    notification.informativeText = uiText("clickNotificationToShowNew");
    notification.actionButtonTitle = uiText("actionButtonTitle");
    notification.userInfo = {{QStringLiteral("number"), count}};
    notification.contentImage = previewImage;
    notification.desktopEntry = QStringLiteral("me.tessaly.glimmerfold");

    // In place, the standing notification is replaced. When nothing stands or the placement is not
    // in place, the first orphan is reused and the others are removed. For example, with orphans
    // [7, 9] and nothing standing, 7 is replaced and 9 is removed.
    uint replaces = placement == Placement::InPlace ? m_standing : 0;
    QList<uint> orphans = m_center->orphanedNotifications();
    if (replaces == 0 && !orphans.isEmpty())
        replaces = orphans.takeFirst();
    for (uint orphan : std::as_const(orphans))
        m_center->remove(orphan);
    const uint id = m_center->deliver(notification, replaces);
    // A delivery that returns 0 keeps the former standing id.
    if (id != 0)
        m_standing = id;
}

bool GFUserNotificationHandler::isAvailable() const
{
    return m_center->isAvailable();
}

void GFUserNotificationHandler::postInitialScanNotification()
{
    if (!m_center->isAvailable())
        return;
    // Clears every delivered notification first, the standing one included, before the
    // initial-scan one is delivered.
    m_center->removeAllDeliveredNotifications();
    platform::UserNotification notification;
    notification.title = uiText("initialScanFinished");
    notification.informativeText = uiText("clickNotificationToShowAll");
    notification.actionButtonTitle = uiText("actionButtonTitle");
    notification.desktopEntry = QStringLiteral("me.tessaly.glimmerfold");
    if (const uint id = m_center->deliver(notification))
        m_standing = id;
}

void GFUserNotificationHandler::removeAllDeliveredNotifications()
{
    m_center->removeAllDeliveredNotifications();
}

void GFUserNotificationHandler::removeOrphanedNotifications()
{
    for (uint orphan : m_center->orphanedNotifications())
        m_center->remove(orphan);
}

void GFUserNotificationHandler::removeStandingNotification()
{
    // m_standing is not cleared here; onEnded clears it when the center reports that the
    // notification has ended.
    if (m_standing != 0)
        m_center->remove(m_standing);
}

bool GFUserNotificationHandler::isSendingCommand() const
{
    return m_sender->isSending();
}

void GFUserNotificationHandler::onEnded(uint id)
{
    // The ends of other notifications, such as orphans, are ignored, so standingNotificationEnded
    // fires only for the standing one.
    if (id != m_standing)
        return;
    m_standing = 0;
    emit standingNotificationEnded();
}

QString GFUserNotificationHandler::commandForUserInfo(const QVariantMap &userInfo)
{
    // A notification without user info, like the initial-scan one, only brings the browser to the
    // front.
    if (userInfo.isEmpty())
        return QStringLiteral("glimmerfold://bringToFront");
    const int number = int(userInfo.value(QStringLiteral("number")).toLongLong());
    return QStringLiteral("glimmerfold://selectEntitiesWithIndexesInRange/%1/%2")
        .arg(0)
        .arg(number);
}

void GFUserNotificationHandler::handleUserNotification(const QVariantMap &userInfo)
{
    // Announced before the notifications go, so that a run waiting for its notification knows
    // that there is still a command to deliver.
    emit commandSending();
    // Removes every delivered notification, the standing one included; the ended signals then
    // reach onEnded.
    m_center->removeAllDeliveredNotifications();
    platform::SystemLog::agent(QStringLiteral("glimmerfoldd will handle notification."));
    m_sender->send(commandForUserInfo(userInfo));
}

} // namespace agent
