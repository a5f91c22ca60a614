#pragma once

#include "browser/bus/NotificationBasedActor.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace platform {
class Workspace;
}

namespace browser {

class NotificationCenter;
class UserDefaults;

// The main menu bar: File, Edit, View, Window and Help. It is the target of the menu commands
// that are not plain window commands: the View menu's thumbnail sizes and page sizes, fitting the
// window to the photo, the reset, and the product's web pages. Commands shared with other parts
// of the window go out on the event bus (fit the window: code 8; ask to reset: code 7; bring the
// window forward: code 9); the rest leave as "…Requested" signals for the application to connect.
//
// View menu, counted from 0: 1 to 3 the small, medium and large thumbnails (tags 0 to 2, stored as
// "PreviewSize"), 6 to 8 the first page of 50, 300 and 10000 photos (tags 0 to 2, stored as
// "InitialPhotoNumber"). The chosen item of each group is checked; Ctrl++ chooses the next larger
// size and Ctrl+- the next smaller one, and neither exists at the end of the range. A value
// outside 0 to 2 checks nothing in its group.
//
// Main thread only. Everything given must outlive the controller.
class MainMenuController : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        UserDefaults &defaults;
        NotificationCenter &center;
        const platform::Workspace &workspace;
        // The product's help page and the maker's page of applications, as URLs.
        QString helpUrl;
        QString seeAllAppsUrl;
    };

    // View menu positions.
    static constexpr int firstSizePosition = 1;
    static constexpr int firstPageSizePosition = 6;

    // Builds the menu bar inside `window`, which owns it.
    MainMenuController(const Services &services, QWidget *window, QObject *parent = nullptr);
    ~MainMenuController() override;

    QMenuBar *menuBar() const { return m_menuBar; }
    QMenu *viewMenu() const { return m_viewMenu; }
    QAction *resetAppItem() const { return m_resetAppItem; }
    QAction *fullScreenItem() const { return m_fullScreenItem; }
    // An item by its object name (the key of its title), for the application and for tests.
    QAction *item(const QString &name) const;

    // Brings the View menu's check marks and size keys up to date from the preferences.
    void resetViewMenuStates();

    void clickSetImagePreviewSize(QAction *item);
    void clickSetInitialImageCount(QAction *item);
    void clickAdaptPhotoSize();
    void clickResetAppItem();
    void clickHelp();
    void clickSeeAllApps();

signals:
    void exportToDownloadsRequested();
    void exportToDesktopRequested();
    void exportToRequested();
    void sendByMailRequested();
    void hidePhotosRequested();
    void copyRequested();
    void selectAllRequested();
    void preferencesRequested();
    void quitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addItem(QMenu *menu, const QString &key, const QKeySequence &shortcut = {});
    void buildFileMenu();
    void buildEditMenu();
    void buildViewMenu();
    // A heading and checkable items tagged 0, 1, 2 … that call `click` with themselves.
    void addChoices(const QString &headingKey, const QStringList &keys,
                    void (MainMenuController::*click)(QAction *));
    void buildWindowMenu();
    void buildHelpMenu();
    void toggleFullScreen();

    Services m_services;
    NotificationBasedActor m_actor;
    QPointer<QWidget> m_window;
    QMenuBar *m_menuBar;
    QMenu *m_viewMenu = nullptr;
    QAction *m_resetAppItem = nullptr;
    QAction *m_fullScreenItem = nullptr;
};

} // namespace browser
