/*
 * Builds a sharing menu from the registry's services for some items, and maps a chosen menu item
 * back to its service. Each service is released from the registry's list and made a child of the
 * menu, so the menu deletes the services with itself. The service pointer goes into the item's
 * data, and serviceOfItem reads it back with a checked cast.
 */
#include "browser/sharemenu/SharingServicePicker.h"

#include "platform/SharingService.h"
#include "platform/SharingServiceRegistry.h"

#include <QMenu>

namespace browser {

std::unique_ptr<QMenu> SharingServicePicker::menuForSharingItems(
    platform::SharingServiceRegistry &registry, const QList<platform::SharingItem> &items,
    QObject *target, const Action &action, platform::SharingServiceDelegate *serviceDelegate)
{
    auto services = registry.sharingServicesForItems(items);
    if (services.empty())
        return nullptr;
    auto menu = std::make_unique<QMenu>(QStringLiteral("MountainLionSharingMenu"));
    for (auto &owned : services) {
        platform::SharingService *service = owned.release();
        // From here the menu's child list, not the unique_ptr released above, owns the service.
        service->setParent(menu.get());
        service->setDelegate(serviceDelegate);
        // A title may come from another device: an ampersand in it is text, not a shortcut mark.
        QString title = service->title();
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *item = menu->addAction(service->image(), title);
        item->setShortcut({});
        item->setData(QVariant::fromValue<QObject *>(service));
        // With `target` as the context, the connection is dropped once `target` is destroyed; the
        // item and a copy of `action` are captured by value.
        QObject::connect(item, &QAction::triggered, target, [item, action] { action(item); });
    }
    return menu;
}

platform::SharingService *SharingServicePicker::serviceOfItem(const QAction &item)
{
    // Null when the data holds no QObject, or holds one that is not a SharingService.
    return qobject_cast<platform::SharingService *>(item.data().value<QObject *>());
}

} // namespace browser
