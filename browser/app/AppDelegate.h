#pragma once

#include "browser/mainwindow/MainWindowController.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace browser {

class AlertPresenter;
class ApplicationReset;
class EULAWindowController;
class HideConfirmation;
class MailComposer;
class MainMenuController;
class PhotoExporter;
class PhotoFolderChooser;
class PreferencesDialog;
class Scheduler;
class TYUpdateDetection;
class UpgradePolicy;
class UrlCommandDispatcher;

// The browser application's delegate: creates the main window controller, shows the window once
// start-up is done, runs the end-user agreement when it has not been accepted and the version
// check, and obeys the "glimmerfold://" URL commands. Keeping to one running instance happens
// before it is created (the program's entry point), so a second browser never builds a window.
//
// Main thread only. Everything in Services must outlive the delegate.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        MainWindowController::Services window;
        TYUpdateDetection &updateDetection;
        Scheduler &scheduler;
        // Registers the browser with the desktop and refreshes the agent; may be empty.
        std::function<void()> registerWithSystem;
        // Empties the photo index (after an update that changes its layout).
        std::function<void()> clearPhotoIndex;
        // Where photos are exported; the desktop's own folders when empty.
        std::function<QString()> downloadsFolder = {};
        std::function<QString()> desktopFolder = {};
        // Asks for the photo folder over a window, starting at a folder; the desktop's folder
        // chooser when empty.
        std::function<QString(QWidget *window, const QString &start)> chooseFolder = {};
    };

    explicit AppDelegate(const Services &services, QObject *parent = nullptr);
    ~AppDelegate() override;

    MainWindowController &mainWindowController() const { return *m_mainWindowController; }
    EULAWindowController *eulaWindowController() const { return m_eulaWindowController.get(); }
    MainMenuController &mainMenuController() const { return *m_mainMenu; }
    HideConfirmation &hideConfirmation() const { return *m_hideConfirmation; }
    ApplicationReset &applicationReset() const { return *m_reset; }
    PhotoFolderChooser &photoFolderChooser() const { return *m_folderChooser; }
    // The preferences window, once it has been asked for.
    PreferencesDialog *preferencesDialog() const;
    void showPreferences();

    // The product's help page (a page in the bundle) and the maker's page of applications.
    static QString helpPageUrl();
    static QString seeAllAppsUrl();

    // After the event loop has started: completes the start.
    void applicationDidFinishLaunching();
    // Shows the main window, runs the agreement if it was not accepted (a quit there ends the
    // application) and the version check.
    void completeStart();
    // Runs a URL command; anything that is not one is ignored.
    void handleURL(const QString &url);
    // Takes away the notifications this application posted that still stand.
    void applicationWillTerminate();

signals:
    // The person quit (from the agreement or the menu), or a reset is complete: the application
    // ends.
    void terminateRequested();

private:
    void setUpMenuAndCommands();

    const Services m_services;
    std::unique_ptr<MainWindowController> m_mainWindowController;
    std::unique_ptr<AlertPresenter> m_alerts;
    std::unique_ptr<UpgradePolicy> m_upgradePolicy;
    std::unique_ptr<UrlCommandDispatcher> m_dispatcher;
    std::unique_ptr<EULAWindowController> m_eulaWindowController;
    std::unique_ptr<MainMenuController> m_mainMenu;
    std::unique_ptr<PhotoExporter> m_exporter;
    std::unique_ptr<MailComposer> m_mail;
    std::unique_ptr<HideConfirmation> m_hideConfirmation;
    std::unique_ptr<ApplicationReset> m_reset;
    std::unique_ptr<PhotoFolderChooser> m_folderChooser;
    QPointer<PreferencesDialog> m_preferences;
};

} // namespace browser
