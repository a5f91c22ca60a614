#pragma once

#include <QImage>
#include <QObject>
#include <QVariantMap>

#include <memory>

namespace platform {
class UrlCommandSender;
class UserNotificationCenter;
} // namespace platform

namespace agent {

// Tells the user how many photos arrived, with the newest as a preview, and turns a click on that
// notification into the URL command that brings the browser forward and selects the new photos.
// The notifications of both programs that still stand are kept in the application-support folder,
// so a later process replaces or closes those that nobody answers any more. One per process,
// created on first use; main thread.
class GFUserNotificationHandler : public QObject
{
    Q_OBJECT

public:
    enum class Placement {
        Beside,  // a notification of its own
        InPlace, // in place of this handler's standing notification, if one stands
    };

    // The process's handler over the desktop's notification service and the browser's URL
    // commands on the session bus.
    static GFUserNotificationHandler &sharedInstance();
    // Where the standing notifications are kept: in the application-support folder.
    static QString standardStandingFile();
    // The preview a notification shows of the photo at `path`: 256 pixels on its longer side, from
    // the photo's embedded preview when that is large enough. Null when the photo cannot be read.
    // Any thread.
    static QImage previewForPhoto(const QString &path);

    GFUserNotificationHandler(std::unique_ptr<platform::UserNotificationCenter> center,
                              std::unique_ptr<platform::UrlCommandSender> sender,
                              QObject *parent = nullptr);
    ~GFUserNotificationHandler() override;

    // False when the desktop offers no notifications.
    bool isAvailable() const;
    // Nothing for 0 photos or when the desktop has no notifications. A notification that an
    // ended process left standing is taken over (replaced); any others it left are closed.
    void postUserNotificationForNumberOfNewEntities(quint64 count, const QImage &previewImage,
                                                    Placement placement = Placement::Beside);
    // Tells that the first scan of the library has finished; a click shows the browser. Earlier
    // notifications of this program are taken away first.
    void postInitialScanNotification();
    // Takes away every notification of this program that still stands.
    void removeAllDeliveredNotifications();
    // Closes the notifications that ended processes left standing: nobody answers them.
    void removeOrphanedNotifications();
    // The notification this handler posted last, while it stands; 0 otherwise.
    uint standingNotification() const { return m_standing; }
    void removeStandingNotification();
    // What a click does: removes this program's notifications and sends the command URL.
    void handleUserNotification(const QVariantMap &userInfo);
    // True while a command URL is on its way to the browser.
    bool isSendingCommand() const;

    // The URL a click opens for a notification with this user information.
    static QString commandForUserInfo(const QVariantMap &userInfo);

signals:
    // The standing notification was clicked, closed or taken away.
    void standingNotificationEnded();
    // A click's command is on its way; `commandSent` follows.
    void commandSending();
    void commandSent(bool delivered);

private:
    void onEnded(uint id);

    std::unique_ptr<platform::UserNotificationCenter> m_center;
    std::unique_ptr<platform::UrlCommandSender> m_sender;
    uint m_standing = 0;
};

} // namespace agent
