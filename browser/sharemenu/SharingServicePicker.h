#pragma once

#include "platform/SharingItem.h"

#include <QList>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QObject;

namespace platform {
class SharingService;
class SharingServiceDelegate;
class SharingServiceRegistry;
} // namespace platform

namespace browser {

// Turns the sharing services that can take some items into menu items.
class SharingServicePicker
{
public:
    using Action = std::function<void(QAction *item)>;

    // A menu titled "MountainLionSharingMenu" with one item per service of `registry` that can
    // share `items`, in the registry's order: the service's title and icon, `action` run with
    // `target` as context when chosen, no shortcut, and the service (a child of the menu) as the
    // item's data. Every service gets `serviceDelegate`. None when no service can share the items.
    static std::unique_ptr<QMenu>
    menuForSharingItems(platform::SharingServiceRegistry &registry,
                        const QList<platform::SharingItem> &items, QObject *target,
                        const Action &action, platform::SharingServiceDelegate *serviceDelegate);

    // The service an item of such a menu stands for, or none.
    static platform::SharingService *serviceOfItem(const QAction &item);
};

} // namespace browser
