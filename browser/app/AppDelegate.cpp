/*
 * Builds the browser's controllers around one main window controller and wires menu, window and
 * empty-view signals to the exporter, mail composer, hide confirmation, reset and folder chooser.
 * The exporter, mail composer, reset, folder chooser and upgrade policy share one alert presenter
 * owned here, shown over the main window. The constructor builds all this without showing the
 * window. completeStart, reached through applicationDidFinishLaunching, shows the window and runs
 * the agreement while the window controller's sheets are deferred. Only after an accepted
 * agreement does it hand the upgrade policy to the update detection and start the check. URL
 * commands go straight to the dispatcher.
 */
#include "browser/app/AppDelegate.h"

#include "browser/bus/EventCode.h"
#include "browser/bus/NotificationBasedActor.h"
#include "browser/commands/UrlCommandDispatcher.h"
#include "browser/export/HideConfirmation.h"
#include "browser/export/MailComposer.h"
#include "browser/export/PhotoExporter.h"
#include "browser/grid/PSImageBrowserView.h"
#include "browser/mainwindow/MainWindowView.h"
#include "browser/mainwindow/NewPhotoAnnouncer.h"
#include "browser/menu/ApplicationReset.h"
#include "browser/menu/MainMenuController.h"
#include "browser/menu/PhotoFolderChooser.h"
#include "browser/menu/PreferencesDialog.h"
#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/TYUpdateDetection.h"
#include "browser/settings/UpgradePolicy.h"
#include "browser/settings/UserDefaults.h"
#include "browser/settings/UserDefaultsController.h"
#include "browser/status/EULAWindowController.h"
#include "browser/status/EmptyPhotostreamViewController.h"
#include "browser/status/StatusLook.h"
#include "browser/window/GFAppWindow.h"
#include "browser/window/MessageBoxAlertPresenter.h"
#include "photolibrary/PSPhotostreamAccess.h"
#include "platform/BundleLocations.h"

#include <QDir>
#include <QFileDialog>
#include <QUrl>

namespace browser {

// The header's member order matters here. The window controller is built first because the alert
// presenter is placed over its window. The upgrade policy and the dispatcher then take the
// presenter and the controller by reference.
AppDelegate::AppDelegate(const Services &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_mainWindowController(std::make_unique<MainWindowController>(services.window))
    , m_alerts(std::make_unique<MessageBoxAlertPresenter>(m_mainWindowController->window()))
    , m_upgradePolicy(std::make_unique<UpgradePolicy>(services.updateDetection, *m_alerts,
                                                      services.clearPhotoIndex))
    , m_dispatcher(
          std::make_unique<UrlCommandDispatcher>(*m_mainWindowController, services.scheduler))
{
    // The first scan may end before the start completes; its instruction sheet must still wait
    // for the agreement, which comes first.
    if (!m_services.window.defaults.boolForKey(BrowserDefaults::eulaAccepted()))
        m_mainWindowController->setSheetsDeferred(true);
    // Takes away any notifications that still stand when the delegate is created.
    m_services.window.announcer.removeDeliveredNotifications();
    // The dock-icon preference has no effect here: the window keeps its taskbar entry.
    m_services.window.defaultsController.observe(
        UserDefaultsController::keyPathForKey(BrowserDefaults::hideDockIcon()), this,
        [](const QVariant &) {});
    // Needs the window controller and the alert presenter, so it runs only after the initializer
    // list has built them.
    setUpMenuAndCommands();
    // Optional: an empty function is skipped here and after a folder change alike.
    if (m_services.registerWithSystem)
        m_services.registerWithSystem();
}

QString AppDelegate::helpPageUrl()
{
    const QString page = EmptyPhotostreamViewController::learnMorePageInBundle(
        platform::BundleLocations::bundlePath());
    // Gives an empty string when the bundle has no learn-more page, otherwise a file URL to that
    // page.
    return page.isEmpty() ? QString() : QUrl::fromLocalFile(page).toString();
}

QString AppDelegate::seeAllAppsUrl()
{
    return QStringLiteral("https://tessaly.me/apps/");
}

void AppDelegate::setUpMenuAndCommands()
{
    MainWindowController &window = *m_mainWindowController;
    const MainWindowController::Services &services = m_services.window;
    GFAppWindow *mainWindow = window.window();

    // The export's folder dialog is placed over the main window and starts at the home folder.
    m_exporter = std::make_unique<PhotoExporter>(PhotoExporter::Services{
        *m_alerts, services.distributedCenter, m_services.downloadsFolder, m_services.desktopFolder,
        [mainWindow] {
            return QFileDialog::getExistingDirectory(
                mainWindow, StatusLook::text(QStringLiteral("exportChooseFolder")),
                QDir::homePath());
        }});
    m_mail = std::make_unique<MailComposer>(*m_alerts);
    photolibrary::PSPhotostreamAccess &photostream = services.photostream;
    // Hiding first removes the entities from the photostream, then closes the preview.
    m_hideConfirmation = std::make_unique<HideConfirmation>(
        services.defaults, [&photostream, &window](const QStringList &paths) {
            photostream.hideEntitiesWithPaths(paths);
            window.hidePreview();
        });
    // The reset hands its completion callback on to clearDatabase; the reset's terminateRequested
    // is forwarded as this delegate's own.
    m_reset = std::make_unique<ApplicationReset>(
        services.defaults, *m_alerts, [&photostream](std::function<void(const QString &)> done) {
            photostream.clearDatabase(std::move(done));
        });
    connect(m_reset.get(), &ApplicationReset::terminateRequested, this,
            &AppDelegate::terminateRequested);

    auto chooseFolder = m_services.chooseFolder;
    // An injected chooser is used when set; otherwise a directories-only system dialog with its
    // title from StatusLook.
    if (!chooseFolder) {
        chooseFolder = [](QWidget *parent, const QString &start) {
            return QFileDialog::getExistingDirectory(
                parent, StatusLook::text(QStringLiteral("photoFolderChooserTitle")), start,
                QFileDialog::ShowDirsOnly);
        };
    }
    m_folderChooser = std::make_unique<PhotoFolderChooser>(PhotoFolderChooser::Services{
        services.defaults, *m_alerts, std::move(chooseFolder), QDir::homePath()});
    connect(m_folderChooser.get(), &PhotoFolderChooser::photoFolderChosen, this,
            [this](const photolibrary::PhotoFolder &folder) {
                // The launch agent is refreshed once the old index is gone: its unload stops an
                // agent of the old folder, and its load watches the new folder and indexes it.
                m_mainWindowController->changePhotoFolder(folder, [this] {
                    if (m_services.registerWithSystem)
                        m_services.registerWithSystem();
                });
            });
    connect(window.emptyPhotostreamViewController(),
            &EmptyPhotostreamViewController::chooseFolderRequested, this,
            [this, mainWindow] { m_folderChooser->chooseFolder(mainWindow); });

    connect(&window, &MainWindowController::downloadPreviewedPhotoRequested, this,
            [this](const QString &path) { m_exporter->exportPreviewedPhoto(path); });
    connect(&window, &MainWindowController::hidePhotosRequested, this,
            [this, mainWindow](const QVariant &hideList) {
                m_hideConfirmation->hidePhotos(hideList, mainWindow);
            });
    connect(&window, &MainWindowController::resetRequested, this,
            [this, mainWindow] { m_reset->askToReset(mainWindow); });

    m_mainMenu = std::make_unique<MainMenuController>(
        MainMenuController::Services{services.defaults, services.center, services.workspace,
                                     helpPageUrl(), seeAllAppsUrl()},
        mainWindow);
    mainWindow->setMenuBar(m_mainMenu->menuBar());
    MainMenuController &menu = *m_mainMenu;
    // Each export and mail command reads window.currentPhotoPaths() at the moment the menu item
    // fires, not when the menu was built.
    connect(&menu, &MainMenuController::exportToDownloadsRequested, this,
            [this, &window] { m_exporter->exportToDownloads(window.currentPhotoPaths()); });
    connect(&menu, &MainMenuController::exportToDesktopRequested, this,
            [this, &window] { m_exporter->exportToDesktop(window.currentPhotoPaths()); });
    connect(&menu, &MainMenuController::exportToRequested, this,
            [this, &window] { m_exporter->exportToChosenFolder(window.currentPhotoPaths()); });
    connect(&menu, &MainMenuController::sendByMailRequested, this,
            [this, &window] { m_mail->sendItemsByMail(window.currentPhotoPaths()); });
    connect(&menu, &MainMenuController::hidePhotosRequested, this, [&window, &services] {
        // The same way as the context menu's hide item: a list of file URLs on the event bus.
        QList<QUrl> urls;
        for (const QString &path : window.currentPhotoPaths())
            urls << QUrl::fromLocalFile(path);
        // With no current photos, nothing is posted.
        if (urls.isEmpty())
            return;
        NotificationBasedActor poster(&services.center);
        poster.post(HidePhotos, QVariant::fromValue(urls));
    });
    connect(&menu, &MainMenuController::copyRequested, this,
            [&window] { window.view()->imageBrowserView()->copy(); });
    connect(&menu, &MainMenuController::selectAllRequested, this, [&window] {
        // Select all acts only in the grid; while the preview is shown, the command does nothing.
        if (!window.previewCurrentlyIsShown())
            window.view()->imageBrowserView()->selectAll();
    });
    connect(&menu, &MainMenuController::preferencesRequested, this, &AppDelegate::showPreferences);
    connect(&menu, &MainMenuController::quitRequested, this, &AppDelegate::terminateRequested);
}

PreferencesDialog *AppDelegate::preferencesDialog() const
{
    return m_preferences;
}

void AppDelegate::showPreferences()
{
    // Built once and held in a QPointer, which turns null if the dialog is deleted, so the next
    // call builds a new one; otherwise the call only brings the existing window forward.
    if (!m_preferences) {
        m_preferences =
            new PreferencesDialog(m_services.window.defaults, m_mainWindowController->window());
        m_preferences->setWindowModality(Qt::NonModal);
        connect(m_preferences, &PreferencesDialog::chooseFolderRequested, this,
                [this] { m_folderChooser->chooseFolder(m_preferences); });
    }
    m_preferences->show();
    m_preferences->raise();
    m_preferences->activateWindow();
}

AppDelegate::~AppDelegate()
{
    // Detaches the update detection only when it still points at this policy; otherwise the
    // detection would keep a pointer to the policy, which is destroyed right after this body.
    if (m_services.updateDetection.delegate() == m_upgradePolicy.get())
        m_services.updateDetection.setDelegate(nullptr);
}

void AppDelegate::applicationDidFinishLaunching()
{
    // No crash-report service runs here, so the start completes at once.
    completeStart();
}

void AppDelegate::completeStart()
{
    m_mainWindowController->show();
    if (!m_services.window.defaults.boolForKey(BrowserDefaults::eulaAccepted())) {
        // The agreement window is placed over the main window, which was shown just before, and
        // takes on its appearance.
        m_eulaWindowController = std::make_unique<EULAWindowController>(
            m_services.window.defaults, m_mainWindowController->window());
        m_eulaWindowController->setAppearance(m_mainWindowController->window()->appearance());
        // The instructions wait until the agreement is answered.
        m_mainWindowController->setSheetsDeferred(true);
        // Blocks in a loop of its own until the agreement is answered.
        const bool agreed = m_eulaWindowController->run();
        if (!agreed) {
            // Returns before the upgrade policy is attached, so a refused agreement never runs the
            // version check and the sheets stay deferred.
            emit terminateRequested();
            return;
        }
        m_mainWindowController->setSheetsDeferred(false);
    }
    // The policy is attached before check() so that it is in place for that check.
    m_services.updateDetection.setDelegate(m_upgradePolicy.get());
    m_services.updateDetection.check();
}

void AppDelegate::handleURL(const QString &url)
{
    m_dispatcher->handleURL(url);
}

void AppDelegate::applicationWillTerminate()
{
    // The first scan may end before the start completes; its instruction sheet must still wait
    // for the agreement, which comes first.
    if (!m_services.window.defaults.boolForKey(BrowserDefaults::eulaAccepted()))
        m_mainWindowController->setSheetsDeferred(true);
    // Runs as the application quits, through the aboutToQuit connection that BrowserApplication
    // makes.
    m_services.window.announcer.removeDeliveredNotifications();
}

} // namespace browser
