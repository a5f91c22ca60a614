/*
 * Builds an "open with" menu for a list of file URLs: the applications the registry offers for the
 * first local file, each listed once, followed by an item that opens an application chooser. Each
 * application item carries its own map of application path, icon, name and every file URL.
 * selectApplication reads what to open from that map, not from the menu's file list. The chooser
 * is parented to the nearest window that is not a menu, and it deletes itself when closed.
 */
#include "browser/sharemenu/TYOpenWithAppMenu.h"

#include "browser/sharemenu/ApplicationChooserDialog.h"
#include "platform/ApplicationRegistry.h"
#include "platform/StringTable.h"

#include <QPointer>
#include <QSet>

namespace browser {

namespace {

QString uiText(const QString &key)
{
    return platform::StringTable::text(QStringLiteral("UI"), key, key);
}

QStringList localPaths(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        // URLs that are not local files are dropped, so the result is empty when none is local.
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

// The window a chooser belongs to: the first ancestor that is not a menu, which outlives the
// menu that opened it.
QWidget *windowOutsideMenus(QWidget *widget)
{
    // A submenu's parent is another menu, so this climbs until it finds a widget that is not a
    // menu; the result is null when the start is null or the chain holds only menus.
    while (widget && qobject_cast<QMenu *>(widget))
        widget = widget->parentWidget();
    return widget ? widget->window() : nullptr;
}

} // namespace

TYOpenWithAppMenu::TYOpenWithAppMenu(const platform::ApplicationRegistry &registry,
                                     const QList<QUrl> &fileURLs, QWidget *parent)
    : QMenu(parent)
    , m_registry(registry)
    , m_fileURLs(fileURLs)
{
    const QStringList paths = localPaths(fileURLs);
    const QList<platform::ApplicationInfo> applications =
        paths.isEmpty() ? QList<platform::ApplicationInfo>()
                        : uniqueApplications(registry.applicationsForFile(paths.first()));
    // The map holds QVariants, so the URLs are stored as a QVariantList; every item gets the full
    // list.
    QVariantList urls;
    for (const QUrl &url : fileURLs)
        urls << url;
    for (const platform::ApplicationInfo &application : applications) {
        const QIcon icon = smallIcon(application.icon);
        QString title = application.name;
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *item = addAction(icon, title);
        item->setShortcut({});
        item->setData(QVariantMap{{QStringLiteral("path"), application.path},
                                  {QStringLiteral("icon"), icon},
                                  {QStringLiteral("name"), application.name},
                                  {QStringLiteral("fileURLs"), urls}});
        // The item is the connection's context: a menu that gives an item away drops every
        // connection of the item to itself.
        connect(item, &QAction::triggered, item, [this, item] { selectApplication(item); });
    }
    m_otherApplication = addAction(uiText(QStringLiteral("Other Application...")));
    connect(m_otherApplication, &QAction::triggered, m_otherApplication,
            [this] { chooseOtherApplication(); });
}

QList<platform::ApplicationInfo>
TYOpenWithAppMenu::uniqueApplications(const QList<platform::ApplicationInfo> &applications)
{
    QList<platform::ApplicationInfo> unique;
    QSet<QString> seen;
    for (const platform::ApplicationInfo &application : applications) {
        // An entry without a path is skipped, since the path is what opening the files uses.
        if (application.path.isEmpty())
            continue;
        // The prefixes keep an id from matching an equal path. An empty field gives a bare key
        // such as "id:", which ends in ':' and is ignored. Example: A {path /a, id x, command c}
        // is kept; B {path /b, id y, command c} is then skipped because "command:c" is seen.
        const QString keys[] = {QStringLiteral("path:") + application.path,
                                QStringLiteral("id:") + application.id,
                                QStringLiteral("command:") + application.command};
        const bool listed = std::any_of(std::begin(keys), std::end(keys), [&](const QString &key) {
            return !key.endsWith(QLatin1Char(':')) && seen.contains(key);
        });
        if (listed)
            continue;
        // Only kept entries record their keys, so a skipped duplicate cannot hide a later entry.
        for (const QString &key : keys) {
            if (!key.endsWith(QLatin1Char(':')))
                seen.insert(key);
        }
        unique << application;
    }
    return unique;
}

QIcon TYOpenWithAppMenu::smallIcon(const QIcon &icon)
{
    QSize choice;
    for (const QSize &size : icon.availableSizes()) {
        // An invalid QSize has width -1, so any positive width beats it. Example: sizes 16, 32 and
        // 48 give 32.
        if (size.width() <= 32 && size.width() > choice.width())
            choice = size;
    }
    if (!choice.isValid())
        return icon;
    // KeepAspectRatio leaves a non-square icon with one side under 16.
    return QIcon(icon.pixmap(choice).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TYOpenWithAppMenu::selectApplication(const QAction *item) const
{
    const QVariantMap payload = item->data().toMap();
    QList<QUrl> urls;
    for (const QVariant &url : payload.value(QStringLiteral("fileURLs")).toList())
        urls << url.toUrl();
    // Fire and forget: GIO warns when the application cannot be started.
    m_registry.openFiles(localPaths(urls), payload.value(QStringLiteral("path")).toString());
}

void TYOpenWithAppMenu::chooseOtherApplication()
{
    auto *chooser = new ApplicationChooserDialog(m_registry, localPaths(m_fileURLs),
                                                 windowOutsideMenus(parentWidget()));
    // The dialog is not a child of this menu, so it frees itself on close rather than with the
    // menu.
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->open();
}

} // namespace browser
