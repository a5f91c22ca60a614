#include "agent/GFUserNotificationHandler.h"

#include "platform/StringTable.h"
#include "platform/SystemLog.h"
#include "platform/UserNotificationCenter.h"
#include "platform/Workspace.h"

namespace agent {

namespace {

QString uiText(const char *key)
{
    return platform::StringTable::text(QStringLiteral("UI"), QString::fromLatin1(key));
}

} // namespace

GFUserNotificationHandler &GFUserNotificationHandler::sharedInstance()
{
    static GFUserNotificationHandler *instance = new GFUserNotificationHandler(
        platform::UserNotificationCenter::create(), platform::Workspace::create());
    return *instance;
}

GFUserNotificationHandler::GFUserNotificationHandler(
    std::unique_ptr<platform::UserNotificationCenter> center,
    std::unique_ptr<platform::Workspace> workspace, QObject *parent)
    : QObject(parent)
    , m_center(std::move(center))
    , m_workspace(std::move(workspace))
{
    connect(m_center.get(), &platform::UserNotificationCenter::activated, this,
            &GFUserNotificationHandler::handleUserNotification);
}

GFUserNotificationHandler::~GFUserNotificationHandler() = default;

void GFUserNotificationHandler::postUserNotificationForNumberOfNewEntities(
    quint64 count, const QImage &previewImage)
{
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
    m_center->deliver(notification);
}

bool GFUserNotificationHandler::isAvailable() const
{
    return m_center->isAvailable();
}

void GFUserNotificationHandler::postInitialScanNotification()
{
    if (!m_center->isAvailable())
        return;
    m_center->removeAllDeliveredNotifications();
    platform::UserNotification notification;
    notification.title = uiText("initialScanFinished");
    notification.informativeText = uiText("clickNotificationToShowAll");
    notification.actionButtonTitle = uiText("actionButtonTitle");
    notification.desktopEntry = QStringLiteral("me.tessaly.glimmerfold");
    m_center->deliver(notification);
}

void GFUserNotificationHandler::removeAllDeliveredNotifications()
{
    m_center->removeAllDeliveredNotifications();
}

QString GFUserNotificationHandler::commandForUserInfo(const QVariantMap &userInfo)
{
    if (userInfo.isEmpty())
        return QStringLiteral("glimmerfold://bringToFront");
    const int number = int(userInfo.value(QStringLiteral("number")).toLongLong());
    return QStringLiteral("glimmerfold://selectEntitiesWithIndexesInRange/%1/%2")
        .arg(0)
        .arg(number);
}

void GFUserNotificationHandler::handleUserNotification(const QVariantMap &userInfo)
{
    m_center->removeAllDeliveredNotifications();
    platform::SystemLog::agent(QStringLiteral("glimmerfoldd will handle notification."));
    m_workspace->openURL(commandForUserInfo(userInfo));
}

} // namespace agent
