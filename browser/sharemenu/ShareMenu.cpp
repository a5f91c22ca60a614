/*
 * Builds the photo context menu in layout() from three sources. Its own export and hide actions
 * carry the paths as data. The actions of a sharing-service picker menu carry their service and
 * the entities. The open-with menu supplies its items. Items from the other menus are moved into
 * this one by moveItemsFrom. Triggered actions come back to chooseExportToDownloads,
 * clickHidePhotoPermanentely and shareUsingService, which read what they need from the action's
 * data.
 */
#include "browser/sharemenu/ShareMenu.h"

#include "browser/bus/EventCode.h"
#include "browser/export/PhotoExporter.h"
#include "browser/sharemenu/SharingServicePicker.h"
#include "browser/sharemenu/TYOpenWithAppMenu.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/ExclusiveFileCopy.h"
#include "platform/SharingService.h"
#include "platform/StringTable.h"

#include <QDir>

namespace browser {

namespace {

QString uiText(const QString &key)
{
    return platform::StringTable::text(QStringLiteral("UI"), key, key);
}

} // namespace

// The title comes from the "UI" table; the actor posts on the same event bus that the Services
// reference points to.
ShareMenu::ShareMenu(const QList<QUrl> &paths, const Services &services, QWidget *parent)
    : QMenu(uiText(QStringLiteral("Share")), parent)
    , m_services(services)
    , m_actor(&services.center)
    , m_paths(paths)
{}

ShareMenu::~ShareMenu() = default;

std::unique_ptr<ShareMenu> ShareMenu::menuForItems(const QList<QUrl> &paths,
                                                   const Services &services, QWidget *parent)
{
    // Uses new rather than make_unique because the constructor is private.
    return std::unique_ptr<ShareMenu>(new ShareMenu(paths, services, parent));
}

void ShareMenu::layout()
{
    // With neither paths nor entities, the menu stays empty.
    if (m_paths.isEmpty() && m_entities.isEmpty())
        return;
    // One variant is shared by the export and hide items; their handlers read the paths back from
    // it.
    const QVariant paths = QVariant::fromValue(m_paths);
    if (!m_paths.isEmpty()) {
        m_exportItem = exportToDownloads();
        m_exportItem->setData(paths);
        addAction(m_exportItem);
        // Example: one path gives "Hide Photo"; two or more give "Hide Photos".
        m_hideItem = m_paths.size() < 2 ? hidePhotoTitle() : hidePhotosTitle();
        m_hideItem->setData(paths);
        addAction(m_hideItem);
        addSeparator();
    }
    if (!m_entities.isEmpty()) {
        addAction(shareViaServicesTitle());
        // The picker's menu is owned here only until the end of this block, so its items must be
        // moved out before then.
        const std::unique_ptr<QMenu> services =
            m_services.sharingServices
                ? SharingServicePicker::menuForSharingItems(
                      *m_services.sharingServices, m_entities, this,
                      [this](QAction *item) { shareUsingService(item); }, m_serviceDelegate)
                : nullptr;
        if (services) {
            for (QAction *item : services->actions()) {
                platform::SharingService *service = SharingServicePicker::serviceOfItem(*item);
                // Reparented to this menu so the service lives as long as this menu rather than
                // the picker's menu.
                if (service)
                    service->setParent(this);
                // shareUsingService reads the service and the entities back from this map.
                item->setData(QVariantMap{
                    {QStringLiteral("service"), QVariant::fromValue<QObject *>(service)},
                    {QStringLiteral("entities"), QVariant::fromValue(m_entities)}});
            }
            moveItemsFrom(*services);
        }
    }
    if (!m_paths.isEmpty()) {
        addSeparator();
        addAction(openWithApplicationTitle());
        if (m_services.applications) {
            // Assigned before moveItemsFrom, so that call recognises the open-with menu and leaves
            // its items' parent alone. The open-with menu is a child of this menu and lives as
            // long as it does.
            m_openWithMenu = new TYOpenWithAppMenu(*m_services.applications, m_paths, this);
            moveItemsFrom(*m_openWithMenu);
        }
    }
}

void ShareMenu::moveItemsFrom(QMenu &source)
{
    // Items owned by the source are reparented to this menu so they survive the source being
    // deleted. Items of the open-with menu keep their parent, since that menu stays alive as a
    // child of this one.
    const QList<QAction *> items = source.actions();
    for (QAction *item : items) {
        source.removeAction(item);
        // The item's triggered connection stays with the object that made it.
        if (item->parent() == &source && &source != m_openWithMenu)
            item->setParent(this);
        addAction(item);
    }
}

QAction *ShareMenu::exportToDownloads()
{
    auto *item = new QAction(uiText(QStringLiteral("Export To Downloads")), this);
    // Clears any shortcut, so the item shows none.
    item->setShortcut({});
    connect(item, &QAction::triggered, this, [this, item] { chooseExportToDownloads(item); });
    return item;
}

QAction *ShareMenu::hidePhotoTitle()
{
    auto *item = new QAction(uiText(QStringLiteral("Hide Photo")), this);
    item->setEnabled(true);
    connect(item, &QAction::triggered, this, [this, item] { clickHidePhotoPermanentely(item); });
    return item;
}

QAction *ShareMenu::hidePhotosTitle()
{
    QAction *item = hidePhotoTitle();
    item->setText(uiText(QStringLiteral("Hide Photos")));
    return item;
}

QAction *ShareMenu::shareViaServicesTitle()
{
    auto *item = new QAction(uiText(QStringLiteral("Share With ...")), this);
    // Disabled because it is a heading over the items that follow, not a command.
    item->setEnabled(false);
    return item;
}

QAction *ShareMenu::openWithApplicationTitle()
{
    auto *item = new QAction(uiText(QStringLiteral("Open With ...")), this);
    item->setEnabled(false);
    return item;
}

void ShareMenu::chooseExportToDownloads(const QAction *sender)
{
    const QList<QUrl> urls = sender->data().value<QList<QUrl>>();
    if (urls.isEmpty())
        return;
    // The folder is made, with any missing parents, when it does not exist; if that fails, the
    // copies fail too.
    const QString folder = m_services.downloadsFolder;
    QDir().mkpath(folder);
    int copied = 0;
    QString lastDestination;
    for (const QUrl &url : urls) {
        const QString source = url.toLocalFile();
        const QString name = url.fileName();
        // Set for each URL in turn, so the post names the destination of the last URL in the list.
        lastDestination = folder + QLatin1Char('/') + name;
        // A file of that name already there stays as it is; nothing else is tried.
        if (!source.isEmpty() && !name.isEmpty() &&
            platform::ExclusiveFileCopy::copy(source, lastDestination).succeeded())
            ++copied;
    }
    // One post however many files were copied, for example two of three.
    if (copied > 0 && m_services.distributedCenter)
        m_services.distributedCenter->post(PhotoExporter::downloadFileFinished(), lastDestination);
}

void ShareMenu::clickHidePhotoPermanentely(const QAction *item)
{
    // The item's data is the paths variant that layout() stored on it.
    m_actor.post(HidePhotos, item->data());
}

void ShareMenu::shareUsingService(const QAction *item)
{
    const QVariantMap payload = item->data().toMap();
    // qobject_cast gives null for a missing object or one of another type, and then nothing is
    // shared.
    auto *service = qobject_cast<platform::SharingService *>(
        payload.value(QStringLiteral("service")).value<QObject *>());
    if (!service)
        return;
    service->performWithItems(
        payload.value(QStringLiteral("entities")).value<QList<platform::SharingItem>>());
}

} // namespace browser
