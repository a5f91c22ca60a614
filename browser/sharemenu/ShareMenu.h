#pragma once

#include "browser/bus/NotificationBasedActor.h"
#include "browser/sharemenu/TYOpenWithAppMenu.h"
#include "platform/SharingItem.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace platform {
class ApplicationRegistry;
class DistributedNotificationCenter;
class SharingServiceDelegate;
class SharingServiceRegistry;
} // namespace platform

namespace browser {

class NotificationCenter;
class SharingServicePickerDelegate;

// The photo context menu, built afresh for each use. From top to bottom:
//
//   Export To Downloads, Hide Photo / Hide Photos    (when the menu has file paths)
//   ---------
//   Share With ...  and one item per sharing service  (when it has entities)
//   ---------
//   Open With ...   and one item per application, then "Other Application…"  (with paths)
//
// A menu with entities but no paths has only the sharing section; one with neither stays empty.
// Export copies each file into the Downloads folder under its own name, never replacing a file
// there, and tells the desktop once, naming the last destination, when at least one copy was
// made. Hide posts the hide command with the paths on the event bus; the main window confirms
// and hides. A sharing item hands the service the entities (the photos' images), not the paths.
//
// Main thread only. Everything in Services must outlive the menu.
class ShareMenu : public QMenu
{
    Q_OBJECT
public:
    struct Services
    {
        // The event bus the hide command is posted on.
        NotificationCenter &center;
        // Hears "com.apple.DownloadFileFinished"; none posts nothing.
        platform::DistributedNotificationCenter *distributedCenter = nullptr;
        // The Downloads folder; made when missing.
        QString downloadsFolder;
        // None offers no services: the sharing heading stands alone.
        platform::SharingServiceRegistry *sharingServices = nullptr;
        // None lists no applications: the open-with heading stands alone.
        const platform::ApplicationRegistry *applications = nullptr;
    };

    // A menu titled "Share" for the files at `paths`; fill it with layout().
    static std::unique_ptr<ShareMenu>
    menuForItems(const QList<QUrl> &paths, const Services &services, QWidget *parent = nullptr);
    ~ShareMenu() override;

    QList<QUrl> paths() const { return m_paths; }
    QList<platform::SharingItem> entities() const { return m_entities; }
    void setEntities(const QList<platform::SharingItem> &entities) { m_entities = entities; }
    platform::SharingServiceDelegate *sharingServiceDelegate() const { return m_serviceDelegate; }
    void setSharingServiceDelegate(platform::SharingServiceDelegate *delegate)
    {
        m_serviceDelegate = delegate;
    }
    // Kept for the caller; the menu does not use it.
    SharingServicePickerDelegate *sharingServicePickerDelegate() const { return m_pickerDelegate; }
    void setSharingServicePickerDelegate(SharingServicePickerDelegate *delegate)
    {
        m_pickerDelegate = delegate;
    }

    // Fills the menu from paths and entities; run once, after setting them and the delegates.
    void layout();

    // The items the menu is made of.
    QAction *exportToDownloads();
    QAction *hidePhotoTitle();
    QAction *hidePhotosTitle();
    QAction *shareViaServicesTitle();
    QAction *openWithApplicationTitle();

    void chooseExportToDownloads(const QAction *sender);
    void clickHidePhotoPermanentely(const QAction *item);
    void shareUsingService(const QAction *item);

    QAction *exportItem() const { return m_exportItem; }
    QAction *hideItem() const { return m_hideItem; }
    TYOpenWithAppMenu *openWithMenu() const { return m_openWithMenu; }

private:
    ShareMenu(const QList<QUrl> &paths, const Services &services, QWidget *parent);
    // Takes every item of `source` into this menu, in order.
    void moveItemsFrom(QMenu &source);

    Services m_services;
    NotificationBasedActor m_actor;
    QList<QUrl> m_paths;
    QList<platform::SharingItem> m_entities;
    platform::SharingServiceDelegate *m_serviceDelegate = nullptr;
    SharingServicePickerDelegate *m_pickerDelegate = nullptr;
    QAction *m_exportItem = nullptr;
    QAction *m_hideItem = nullptr;
    QPointer<TYOpenWithAppMenu> m_openWithMenu;
};

} // namespace browser
