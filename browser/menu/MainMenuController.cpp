/*
 * Builds the menu bar's five menus inside the window and connects each item to a signal, an event
 * posted through m_actor, a preference change or a window command. Every item's object name is its
 * title key, so item() finds it by that key. The View menu is read back by position:
 * resetViewMenuStates() checks the items matching the stored preview size and page size and moves
 * the size keys, and it runs after building, after each choice and whenever either preference
 * changes. An event filter on the window keeps the full screen item's check mark in step with the
 * window.
 */
#include "browser/menu/MainMenuController.h"

#include "browser/bus/EventCode.h"
#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/UserDefaults.h"
#include "browser/status/StatusLook.h"
#include "platform/Workspace.h"

#include <QActionGroup>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QWidgetAction>

namespace browser {

namespace {

// Keys that step the thumbnail size: the usual zoom keys, with Ctrl+= for keyboards where "+"
// needs Shift.
QList<QKeySequence> largerKeys()
{
    // Both sequences go on the same item, so either key triggers it.
    return {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)};
}

QList<QKeySequence> smallerKeys()
{
    return {QKeySequence(Qt::CTRL | Qt::Key_Minus)};
}

// A quiet heading over a group of choices; it takes a place in the menu like any item.
QAction *addSectionHeading(QMenu *menu, const QString &key)
{
    // A widget action can show a styled label; the menu counts it in actions(), which is why the
    // View positions begin at 1 and 6.
    auto *heading = new QWidgetAction(menu);
    // The label has no parent here; setDefaultWidget hands it to the action.
    auto *label = new QLabel(StatusLook::text(key));
    label->setObjectName(key);
    label->setContentsMargins(12, 6, 12, 2);
    QFont font = label->font();
    // Example: a 13-point menu font gives an 11.7-point heading.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setEnabled(false);
    heading->setDefaultWidget(label);
    heading->setObjectName(key);
    // Label and action are both disabled, so the heading can be neither clicked nor chosen.
    heading->setEnabled(false);
    menu->addAction(heading);
    return heading;
}

} // namespace

MainMenuController::MainMenuController(const Services &services, QWidget *window, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_actor(&services.center)
    , m_window(window)
    , m_menuBar(new QMenuBar(window))
{
    m_menuBar->setObjectName(QStringLiteral("MainMenu"));
    // The build order fixes the View menu positions that resetViewMenuStates() indexes.
    buildFileMenu();
    buildEditMenu();
    buildViewMenu();
    buildWindowMenu();
    buildHelpMenu();
    // Needs the View menu built; the check marks come from the stored preferences, not from the
    // items.
    resetViewMenuStates();
    // Choices made elsewhere (another window of preferences, a reset) move the check marks too.
    connect(&m_services.defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        // Only the two preferences the View menu shows redraw it; other keys are ignored.
        if (key == BrowserDefaults::previewSize() || key == BrowserDefaults::initialPhotoNumber())
            resetViewMenuStates();
    });
    if (m_window)
        m_window->installEventFilter(this);
}

MainMenuController::~MainMenuController() = default;

QAction *MainMenuController::addItem(QMenu *menu, const QString &key, const QKeySequence &shortcut)
{
    // The object name is the key, which item() looks up; the title is that key's text from
    // StatusLook.
    QAction *action = menu->addAction(StatusLook::text(key));
    action->setObjectName(key);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

QAction *MainMenuController::item(const QString &name) const
{
    // findChild searches every menu under the bar, so one name finds an item in any menu; it
    // returns null when nothing matches.
    return m_menuBar->findChild<QAction *>(name);
}

void MainMenuController::buildFileMenu()
{
    QMenu *menu = m_menuBar->addMenu(StatusLook::text(QStringLiteral("menuFile")));
    menu->setObjectName(QStringLiteral("menuFile"));
    connect(addItem(menu, QStringLiteral("Export To Downloads")), &QAction::triggered, this,
            &MainMenuController::exportToDownloadsRequested);
    connect(addItem(menu, QStringLiteral("Export To Desktop")), &QAction::triggered, this,
            &MainMenuController::exportToDesktopRequested);
    connect(addItem(menu, QStringLiteral("Export To ...")), &QAction::triggered, this,
            &MainMenuController::exportToRequested);
    connect(addItem(menu, QStringLiteral("menuSendByMail")), &QAction::triggered, this,
            &MainMenuController::sendByMailRequested);
    menu->addSeparator();
    // Delete alone, with no modifier, triggers hidePhotosRequested.
    connect(addItem(menu, QStringLiteral("menuHidePhotos"), QKeySequence(Qt::Key_Delete)),
            &QAction::triggered, this, &MainMenuController::hidePhotosRequested);
    menu->addSeparator();
    m_resetAppItem = addItem(menu, QStringLiteral("menuResetApp"));
    // The reset item goes through clickResetAppItem, which posts to the bus instead of emitting a
    // signal.
    connect(m_resetAppItem, &QAction::triggered, this, &MainMenuController::clickResetAppItem);
    menu->addSeparator();
    QAction *quit = addItem(menu, QStringLiteral("menuQuit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // QuitRole lets Qt move the item into an application menu on platforms that have one;
    // PreferencesRole below does the same for preferences.
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &MainMenuController::quitRequested);
}

void MainMenuController::buildEditMenu()
{
    QMenu *menu = m_menuBar->addMenu(StatusLook::text(QStringLiteral("menuEdit")));
    menu->setObjectName(QStringLiteral("menuEdit"));
    connect(addItem(menu, QStringLiteral("menuCopy"), QKeySequence(Qt::CTRL | Qt::Key_C)),
            &QAction::triggered, this, &MainMenuController::copyRequested);
    connect(addItem(menu, QStringLiteral("menuSelectAll"), QKeySequence(Qt::CTRL | Qt::Key_A)),
            &QAction::triggered, this, &MainMenuController::selectAllRequested);
    menu->addSeparator();
    QAction *preferences =
        addItem(menu, QStringLiteral("menuPreferences"), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    preferences->setMenuRole(QAction::PreferencesRole);
    connect(preferences, &QAction::triggered, this, &MainMenuController::preferencesRequested);
}

void MainMenuController::addChoices(const QString &headingKey, const QStringList &keys,
                                    void (MainMenuController::*click)(QAction *))
{
    // The heading takes one position before the group's items, which firstSizePosition and
    // firstPageSizePosition count.
    addSectionHeading(m_viewMenu, headingKey);
    // One choice of the group at most is checked (none for a value out of range), so the items
    // show as radio items; resetViewMenuStates() decides which.
    auto *group = new QActionGroup(m_viewMenu);
    // Under ExclusiveOptional every item may be unchecked; clicking the checked item unchecks it,
    // but its click stores the same tag and resetViewMenuStates() checks it again.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // Each choice's tag is its place in the group.
    for (int tag = 0; tag < keys.size(); ++tag) {
        QAction *action = addItem(m_viewMenu, keys.at(tag));
        action->setData(tag);
        action->setCheckable(true);
        action->setActionGroup(group);
        // The lambda calls the given member with the clicked action, whose data holds its tag.
        connect(action, &QAction::triggered, this,
                [this, action, click] { (this->*click)(action); });
    }
}

void MainMenuController::buildViewMenu()
{
    m_viewMenu = m_menuBar->addMenu(StatusLook::text(QStringLiteral("menuView")));
    m_viewMenu->setObjectName(QStringLiteral("menuView"));
    // Positions 0 to 3: the thumbnail sizes under their heading; 4 and 5: a separator and the
    // heading of the page sizes, 6 to 8.
    addChoices(QStringLiteral("menuThumbnailSize"),
               {QStringLiteral("menuSmallThumbnails"), QStringLiteral("menuMediumThumbnails"),
                QStringLiteral("menuLargeThumbnails")},
               &MainMenuController::clickSetImagePreviewSize);
    m_viewMenu->addSeparator();
    addChoices(QStringLiteral("menuPageSize"),
               {QStringLiteral("menuPageOf50"), QStringLiteral("menuPageOf300"),
                QStringLiteral("menuPageOf10000")},
               &MainMenuController::clickSetInitialImageCount);
    m_viewMenu->addSeparator();
    // Ctrl+0 fits the window to the photo through the bus.
    connect(addItem(m_viewMenu, QStringLiteral("menuFitWindowToPhoto"),
                    QKeySequence(Qt::CTRL | Qt::Key_0)),
            &QAction::triggered, this, &MainMenuController::clickAdaptPhotoSize);
    m_fullScreenItem =
        addItem(m_viewMenu, QStringLiteral("menuFullScreen"), QKeySequence(Qt::Key_F11));
    // The click toggles the mark by itself; eventFilter() then sets it from the window's actual
    // state.
    m_fullScreenItem->setCheckable(true);
    connect(m_fullScreenItem, &QAction::triggered, this, &MainMenuController::toggleFullScreen);
}

void MainMenuController::buildWindowMenu()
{
    QMenu *menu = m_menuBar->addMenu(StatusLook::text(QStringLiteral("menuWindow")));
    menu->setObjectName(QStringLiteral("menuWindow"));
    connect(addItem(menu, QStringLiteral("menuMinimize"), QKeySequence(Qt::CTRL | Qt::Key_M)),
            &QAction::triggered, this, [this] {
                if (m_window)
                    m_window->showMinimized();
            });
    connect(addItem(menu, QStringLiteral("menuZoom")), &QAction::triggered, this, [this] {
        // Zoom does nothing in full screen; otherwise it switches between maximised and normal.
        if (!m_window || m_window->isFullScreen())
            return;
        if (m_window->isMaximized())
            m_window->showNormal();
        else
            m_window->showMaximized();
    });
    menu->addSeparator();
    connect(addItem(menu, QStringLiteral("menuMainWindow")), &QAction::triggered, this,
            [this] { m_actor.post(BringMainWindowForward); });
}

void MainMenuController::buildHelpMenu()
{
    QMenu *menu = m_menuBar->addMenu(StatusLook::text(QStringLiteral("menuHelp")));
    menu->setObjectName(QStringLiteral("menuHelp"));
    connect(addItem(menu, QStringLiteral("menuHelpPage"), QKeySequence(Qt::Key_F1)),
            &QAction::triggered, this, &MainMenuController::clickHelp);
    connect(addItem(menu, QStringLiteral("menuSeeAllApps")), &QAction::triggered, this,
            &MainMenuController::clickSeeAllApps);
}

void MainMenuController::resetViewMenuStates()
{
    // Positions index actions() directly, so the View menu must hold its items in the order built
    // above.
    const QList<QAction *> items = m_viewMenu->actions();
    const qint64 size = m_services.defaults.integerForKey(BrowserDefaults::previewSize());
    // The keys are cleared from all three sizes first, since they move with the chosen size.
    for (int position = firstSizePosition; position < firstSizePosition + 3; ++position) {
        items[position]->setChecked(false);
        items[position]->setShortcuts({});
    }
    // Example: size 1 checks position 2, gives position 3 the larger keys and position 1 the
    // smaller key; size 0 leaves no smaller key, size 2 no larger one, and size 5 checks nothing
    // and sets no keys.
    if (size >= 0 && size <= 2) {
        const int checked = firstSizePosition + int(size);
        items[checked]->setChecked(true);
        if (size < 2)
            items[checked + 1]->setShortcuts(largerKeys());
        if (size > 0)
            items[checked - 1]->setShortcuts(smallerKeys());
    }
    const qint64 page = m_services.defaults.integerForKey(BrowserDefaults::initialPhotoNumber());
    for (int position = firstPageSizePosition; position < firstPageSizePosition + 3; ++position)
        items[position]->setChecked(false);
    // Page sizes get no keys; a value outside 0 to 2 leaves all three unchecked.
    if (page >= 0 && page <= 2)
        items[firstPageSizePosition + int(page)]->setChecked(true);
}

void MainMenuController::clickSetImagePreviewSize(QAction *item)
{
    // The item's tag is the value stored: Medium stores 1, and the redraw then reads it back.
    m_services.defaults.setInteger(BrowserDefaults::previewSize(), item->data().toInt());
    m_services.defaults.synchronize();
    resetViewMenuStates();
}

void MainMenuController::clickSetInitialImageCount(QAction *item)
{
    // The page of 300 stores its tag, 1, not the number of photos.
    m_services.defaults.setInteger(BrowserDefaults::initialPhotoNumber(), item->data().toInt());
    m_services.defaults.synchronize();
    resetViewMenuStates();
}

void MainMenuController::clickAdaptPhotoSize()
{
    // Fitting the window is handled by whoever receives FitWindowToPhoto on the bus.
    m_actor.post(FitWindowToPhoto);
}

void MainMenuController::clickResetAppItem()
{
    // Only posts AskToResetApplication; the part handling that event asks and resets.
    m_actor.post(AskToResetApplication);
}

void MainMenuController::clickHelp()
{
    // Opens the help URL given in Services through the workspace.
    m_services.workspace.openURL(m_services.helpUrl);
}

void MainMenuController::clickSeeAllApps()
{
    m_services.workspace.openURL(m_services.seeAllAppsUrl);
}

void MainMenuController::toggleFullScreen()
{
    if (!m_window)
        return;
    // The check mark is not set here; eventFilter() follows the resulting state change.
    if (m_window->isFullScreen())
        m_window->showNormal();
    else
        m_window->showFullScreen();
}

bool MainMenuController::eventFilter(QObject *watched, QEvent *event)
{
    // State changes from anywhere, such as the Window menu or the window system, arrive here, so
    // the mark follows the real state.
    if (watched == m_window && event->type() == QEvent::WindowStateChange)
        m_fullScreenItem->setChecked(m_window->isFullScreen());
    // The event is never consumed; the base filter returns false.
    return QObject::eventFilter(watched, event);
}

} // namespace browser
