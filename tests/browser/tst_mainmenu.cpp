// The main menu bar with its View menu states, the preferences window, and the reset of the
// application with its failures.
#include "EventRecorder.h"
#include "RecordingAlertPresenter.h"
#include "RecordingWorkspace.h"
#include "browser/bus/EventCode.h"
#include "browser/bus/NotificationCenter.h"
#include "browser/menu/ApplicationReset.h"
#include "browser/menu/MainMenuController.h"
#include "browser/menu/PreferencesDialog.h"
#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/UserDefaults.h"
#include "browser/window/GFAppWindow.h"
#include "common/LibraryWaiter.h"
#include "common/PhotoFactory.h"
#include "common/TestDatabase.h"
#include "photolibrary/PSPhotostreamAccess.h"
#include "platform/StringTable.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace browser;

namespace {

// Every menu title and button text the tests compare goes through this lookup in the "UI" table,
// so the expectations follow the string table instead of fixed English text.
QString ui(const QString &key)
{
    return platform::StringTable::text(QStringLiteral("UI"), key, key);
}

// The View menu's states, one letter per item at positions 1 to 3 and 6 to 8: "x" checked, "+"
// and "-" the size keys, "." nothing.
QString viewStates(const MainMenuController &menu)
{
    // Items are read by position, so the menu must hold at least nine actions; QList::at on a
    // shorter list is out of range. Positions 0, 4 and 5 are never reported.
    const QList<QAction *> items = menu.viewMenu()->actions();
    QString states;
    for (int position : {1, 2, 3, 6, 7, 8}) {
        QAction *item = items.at(position);
        const QList<QKeySequence> keys = item->shortcuts();
        // The check is tested before the keys, so a checked item that also carries a size key
        // still shows "x". For preview size 1 the first group reads "-x+": the smaller item holds
        // Ctrl+Minus, the middle one is checked, the larger one holds Ctrl+Plus.
        if (item->isChecked())
            states += u'x';
        else if (keys.contains(QKeySequence(Qt::CTRL | Qt::Key_Plus)))
            states += u'+';
        else if (keys.contains(QKeySequence(Qt::CTRL | Qt::Key_Minus)))
            states += u'-';
        else
            states += u'.';
        // A space after the third item splits the two groups, giving strings such as "-x+ x..".
        if (position == 3)
            states += u' ';
    }
    return states;
}

// Builds a menu controller over a preferences file in a temporary folder, together with a bus, a
// window, a recorder of bus events and a workspace that records what it is asked to open.
class MenuFixture
{
public:
    // Members are built in their declared order, not in this list's order: m_dir comes first
    // because defaults needs its path, and center precedes window and recorder, which both receive
    // its address. Moving a declaration would hand them an unbuilt object.
    MenuFixture()
        : defaults(m_dir.filePath(QStringLiteral("prefs.conf")))
        , window(nullptr, &center)
        , recorder(&center)
    {
        // Registering gives every key a value before anything is stored; with them the View menu
        // reads "-x+ x..", which the size test checks first.
        BrowserDefaults::registerDefaults(defaults);
    }
    std::unique_ptr<MainMenuController> makeMenu()
    {
        auto menu = std::make_unique<MainMenuController>(
            MainMenuController::Services{defaults, center, workspace,
                                         QStringLiteral("file:///bundle/Help.html"),
                                         QStringLiteral("https://example.org/apps")},
            &window);
        // Placing the bar in the window puts the items' shortcuts in the window that the key-click
        // tests send their keys to.
        window.setMenuBar(menu->menuBar());
        return menu;
    }
    // The same path defaults was built on; tests open it with QSettings to see what reached the
    // disk rather than what the object holds in memory.
    QString file() const { return m_dir.filePath(QStringLiteral("prefs.conf")); }

private:
    QTemporaryDir m_dir;

public:
    UserDefaults defaults;
    NotificationCenter center;
    GFAppWindow window;
    EventRecorder recorder;
    RecordingWorkspace workspace;
};

// A reset over a real photo index and preferences file.
class ResetFixture
{
public:
    // Stores two values and flushes them, so the reset tests start from a file with keys in it:
    // after a full reset the file is empty and previewSize reads the registered 1 instead of the
    // stored 2.
    ResetFixture()
        : defaults(m_dir.filePath(QStringLiteral("prefs.conf")))
    {
        BrowserDefaults::registerDefaults(defaults);
        defaults.setBool(BrowserDefaults::eulaAccepted(), true);
        defaults.setInteger(BrowserDefaults::previewSize(), 2);
        defaults.synchronize();
    }
    // Adapts the library's clearDatabase to the callback form ApplicationReset takes. The library
    // is held by reference, so it must outlive the reset; the tests declare it before the reset,
    // so it is destroyed after it.
    ApplicationReset::ClearIndex clearIndexOf(photolibrary::PSPhotostreamAccess &library)
    {
        return [&library](std::function<void(const QString &)> done) {
            library.clearDatabase(std::move(done));
        };
    }

private:
    QTemporaryDir m_dir;

public:
    UserDefaults defaults;
    RecordingAlertPresenter alerts;
    QWidget window;
};

} // namespace

class TestMainMenu : public QObject
{
    Q_OBJECT

private slots:
    // QStandardPaths test mode points the standard locations at test folders, keeping the runs
    // away from the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void menuBarHasItsMenus();
    void viewMenuStates_data();
    void viewMenuStates();
    void choosingASizeMovesTheCheckAndTheKeys();
    void choosingAPageSizeIsStored();
    void commandsGoOutOnTheBusAndToTheWorkspace();
    void preferencesAreLive();

    void cancellingTheResetChangesNothing();
    void confirmedResetDeletesIndexAndPreferencesThenQuits();
    void resetThatCannotDeleteTheIndexSaysSoAndStays();
    void resetThatCannotWriteThePreferencesSaysSoAndStays();
};

void TestMainMenu::menuBarHasItsMenus()
{
    MenuFixture f;
    auto menu = f.makeMenu();
    QStringList titles;
    for (QAction *action : menu->menuBar()->actions())
        titles << action->text();
    QCOMPARE(titles, (QStringList{ui(QStringLiteral("menuFile")), ui(QStringLiteral("menuEdit")),
                                  ui(QStringLiteral("menuView")), ui(QStringLiteral("menuWindow")),
                                  ui(QStringLiteral("menuHelp"))}));
    // The desktop's usual keys.
    const QList<QPair<QString, QKeySequence>> keys{
        {QStringLiteral("menuCopy"), QKeySequence(Qt::CTRL | Qt::Key_C)},
        {QStringLiteral("menuQuit"), QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {QStringLiteral("menuFullScreen"), QKeySequence(Qt::Key_F11)},
        {QStringLiteral("menuPreferences"), QKeySequence(Qt::CTRL | Qt::Key_Comma)},
    };
    for (const auto &[name, key] : keys) {
        // QVERIFY2 ends the test when the item is missing, naming it, before the next line would
        // call shortcut() on a null action.
        QVERIFY2(menu->item(name), qPrintable(name));
        QCOMPARE(menu->item(name)->shortcut(), key);
    }
    // No item that does nothing: there is no updater.
    for (QAction *action : menu->menuBar()->findChildren<QAction *>())
        QVERIFY2(!action->text().contains(QStringLiteral("Update")), qPrintable(action->text()));
}

// Each row gives previewSize and initialPhotoNumber the same index, so the checked position
// matches in both groups; out-of-range and negative values leave every item unchecked and without
// a size key.
void TestMainMenu::viewMenuStates_data()
{
    QTest::addColumn<int>("previewSize");
    QTest::addColumn<int>("initialPhotoNumber");
    QTest::addColumn<QString>("states");
    QTest::newRow("small, 50") << 0 << 0 << QStringLiteral("x+. x..");
    QTest::newRow("medium, 300") << 1 << 1 << QStringLiteral("-x+ .x.");
    QTest::newRow("large, 10000") << 2 << 2 << QStringLiteral(".-x ..x");
    QTest::newRow("out of range") << 3 << 7 << QStringLiteral("... ...");
    QTest::newRow("negative") << -1 << -1 << QStringLiteral("... ...");
}

void TestMainMenu::viewMenuStates()
{
    QFETCH(int, previewSize);
    QFETCH(int, initialPhotoNumber);
    QFETCH(QString, states);
    MenuFixture f;
    // Both values are stored before makeMenu, so the menu takes its state from them when it is
    // created.
    f.defaults.setInteger(BrowserDefaults::previewSize(), previewSize);
    f.defaults.setInteger(BrowserDefaults::initialPhotoNumber(), initialPhotoNumber);
    auto menu = f.makeMenu();
    QCOMPARE(viewStates(*menu), states);
}

void TestMainMenu::choosingASizeMovesTheCheckAndTheKeys()
{
    MenuFixture f;
    auto menu = f.makeMenu();
    QCOMPARE(viewStates(*menu), QStringLiteral("-x+ x..")); // the registered values
    // Position 3 is the last item of the size group; its data, 2, is the value it writes to
    // previewSize.
    QAction *large = menu->viewMenu()->actions().at(3);
    QCOMPARE(large->data().toInt(), 2);
    // Choosing it moves the check and the keys together: the state becomes ".-x", so Ctrl+Minus
    // moves to the medium item and no item keeps Ctrl+Plus.
    large->trigger();
    QCOMPARE(viewStates(*menu), QStringLiteral(".-x x.."));
    QCOMPARE(
        QSettings(f.file(), QSettings::IniFormat).value(BrowserDefaults::previewSize()).toInt(), 2);
    // Choosing the checked item again keeps it checked.
    large->trigger();
    QCOMPARE(viewStates(*menu), QStringLiteral(".-x x.."));

    // The keys themselves, pressed in the window, step down and up again.
    f.window.show();
    // Key clicks reach the shortcuts only once the window is active, so the test waits for that
    // first.
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    // Each Ctrl+Minus steps previewSize down by one, 2 to 1 to 0; a third press at 0 changes
    // nothing because at size 0 the state is "x+." and no item holds Ctrl+Minus.
    QTest::keyClick(&f.window, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(f.defaults.integerForKey(BrowserDefaults::previewSize()), 1);
    QTest::keyClick(&f.window, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(f.defaults.integerForKey(BrowserDefaults::previewSize()), 0);
    QTest::keyClick(&f.window, Qt::Key_Minus, Qt::ControlModifier); // nothing smaller
    QCOMPARE(f.defaults.integerForKey(BrowserDefaults::previewSize()), 0);
    QTest::keyClick(&f.window, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(f.defaults.integerForKey(BrowserDefaults::previewSize()), 1);
    QCOMPARE(viewStates(*menu), QStringLiteral("-x+ x.."));

    // A value written elsewhere moves the check too.
    f.defaults.setInteger(BrowserDefaults::previewSize(), 0);
    QCOMPARE(viewStates(*menu), QStringLiteral("x+. x.."));
}

void TestMainMenu::choosingAPageSizeIsStored()
{
    MenuFixture f;
    auto menu = f.makeMenu();
    // Position 8 is the last item of the second group; its data, 2, goes to initialPhotoNumber
    // while the size group keeps "-x+".
    QAction *all = menu->viewMenu()->actions().at(8);
    QCOMPARE(all->data().toInt(), 2);
    all->trigger();
    QCOMPARE(viewStates(*menu), QStringLiteral("-x+ ..x"));
    QCOMPARE(QSettings(f.file(), QSettings::IniFormat)
                 .value(BrowserDefaults::initialPhotoNumber())
                 .toInt(),
             2);
}

void TestMainMenu::commandsGoOutOnTheBusAndToTheWorkspace()
{
    MenuFixture f;
    auto menu = f.makeMenu();
    menu->item(QStringLiteral("menuFitWindowToPhoto"))->trigger();
    menu->resetAppItem()->trigger();
    menu->item(QStringLiteral("menuMainWindow"))->trigger();
    // The three items post their codes on the bus in trigger order, each without an attached
    // object, which is why every recorded object is an empty QVariant.
    QCOMPARE(f.recorder.codes,
             (QList<qint32>{FitWindowToPhoto, AskToResetApplication, BringMainWindowForward}));
    QCOMPARE(f.recorder.objects, (QList<QVariant>{QVariant(), QVariant(), QVariant()}));
    // The help page and the apps page go to the workspace as the exact strings passed in Services,
    // in trigger order.
    menu->item(QStringLiteral("menuHelpPage"))->trigger();
    menu->item(QStringLiteral("menuSeeAllApps"))->trigger();
    QCOMPARE(f.workspace.opened, (QStringList{QStringLiteral("file:///bundle/Help.html"),
                                              QStringLiteral("https://example.org/apps")}));

    QSignalSpy quit(menu.get(), &MainMenuController::quitRequested);
    QSignalSpy hide(menu.get(), &MainMenuController::hidePhotosRequested);
    f.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    // Delete without modifiers asks to hide photos and Ctrl+Q asks to quit; the test counts them
    // as the controller's signals.
    QTest::keyClick(&f.window, Qt::Key_Delete);
    QTest::keyClick(&f.window, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(hide.size(), 1);
    QCOMPARE(quit.size(), 1);
}

void TestMainMenu::preferencesAreLive()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.conf"));
    UserDefaults defaults(file);
    BrowserDefaults::registerDefaults(defaults);
    // The dialog works directly on defaults, so no save or close step stands between a click and
    // the stored value.
    PreferencesDialog dialog(defaults);
    struct Row
    {
        QString key;
        bool registered;
        // Marks a box that shows the opposite of its stored bool, so the expected state is
        // registered != inverted. For suppressHidePhotosAlert, registered false and inverted, the
        // box starts checked, and clicking it stores true.
        bool inverted;
    };
    const Row rows[] = {{BrowserDefaults::scalePhotosUpDown(), true, false},
                        {BrowserDefaults::copyAsFiles(), true, false},
                        {BrowserDefaults::adaptWindowWidth(), false, false},
                        {BrowserDefaults::suppressHidePhotosAlert(), false, true}};
    for (const Row &row : rows) {
        QCheckBox *box = dialog.checkBoxForKey(row.key);
        QVERIFY2(box, qPrintable(row.key));
        QCOMPARE(box->isChecked(), row.registered != row.inverted);
        box->click();
        // Stored and written at once, without closing the window.
        QCOMPARE(defaults.boolForKey(row.key), !row.registered);
        QCOMPARE(QSettings(file, QSettings::IniFormat).value(row.key).toBool(), !row.registered);
        // Changed elsewhere: the box follows.
        defaults.removeObjectForKey(row.key);
        // After removeObjectForKey the registered value reads again, and the box returns to its
        // first state without any call on the dialog.
        QCOMPARE(box->isChecked(), row.registered != row.inverted);
    }
}

void TestMainMenu::cancellingTheResetChangesNothing()
{
    ResetFixture f;
    bool cleared = false;
    ApplicationReset reset(f.defaults, f.alerts,
                           [&](std::function<void(const QString &)>) { cleared = true; });
    QSignalSpy terminate(&reset, &ApplicationReset::terminateRequested);
    f.window.show();
    reset.askToReset(&f.window);
    // The confirmation appears as a sheet on the given window; the test reaches its buttons by
    // object name.
    QWidget *sheet = reset.sheetController().sheetWindow();
    QVERIFY(sheet);
    QCOMPARE(sheet->findChild<QAbstractButton *>(QStringLiteral("alertDefaultButton"))->text(),
             ui(QStringLiteral("resetAppAlertConfirm")));
    // Pressing the other button must leave the index, the alerts, the quit signal and the stored
    // values as they were.
    sheet->findChild<QAbstractButton *>(QStringLiteral("alertOtherButton"))->click();
    QVERIFY(!cleared);
    QVERIFY(f.alerts.alerts.isEmpty());
    QCOMPARE(terminate.size(), 0);
    QVERIFY(f.defaults.boolForKey(BrowserDefaults::eulaAccepted()));
}

void TestMainMenu::confirmedResetDeletesIndexAndPreferencesThenQuits()
{
    ResetFixture f;
    TestDatabase db;
    QTemporaryDir photos;
    QDir().mkpath(photos.filePath(QStringLiteral("asset")));
    QVERIFY(
        PhotoFactory::writeJpeg(photos.filePath(QStringLiteral("asset/IMG_1.JPG")), QSize(16, 12)));
    photolibrary::PSPhotostreamAccess library({photos.path() + u'/', db.path()});
    // A full scan creates the index file that the reset must then remove.
    QVERIFY(LibraryWaiter::scanToTheEnd(library));
    QVERIFY(QFileInfo::exists(db.path()));

    ApplicationReset reset(f.defaults, f.alerts, f.clearIndexOf(library));
    QSignalSpy terminate(&reset, &ApplicationReset::terminateRequested);
    bool indexGoneWhenTold = false;
    // Runs when the completion alert is shown and records whether the index file is already gone
    // at that moment, which pins the order: delete first, then tell.
    f.alerts.onAlert = [&] { indexGoneWhenTold = !QFileInfo::exists(db.path()); };
    f.window.show();
    reset.askToReset(&f.window);
    reset.sheetController()
        .sheetWindow()
        ->findChild<QAbstractButton *>(QStringLiteral("alertDefaultButton"))
        ->click();
    // The index is cleared asynchronously through the library, so the test polls for up to 20
    // seconds for the quit request.
    QTRY_COMPARE_WITH_TIMEOUT(terminate.size(), 1, 20000);
    QVERIFY(indexGoneWhenTold);
    // The recorder keeps each alert as its title, text and button keys joined by "|".
    QCOMPARE(f.alerts.alerts,
             QStringList{QStringLiteral("resetAppCompleteAlertTitle|resetAppCompleteAlertText|"
                                        "resetAppCompleteAlertConfirm")});
    // Nothing stored is left; the registered values read again.
    QVERIFY(QSettings(f.defaults.filePath(), QSettings::IniFormat).allKeys().isEmpty());
    // With the file emptied, previewSize reads the registered 1 rather than the 2 the fixture
    // stored, and eulaAccepted falls back to false.
    QCOMPARE(f.defaults.integerForKey(BrowserDefaults::previewSize()), 1);
    QVERIFY(!f.defaults.boolForKey(BrowserDefaults::eulaAccepted()));
}

void TestMainMenu::resetThatCannotDeleteTheIndexSaysSoAndStays()
{
    ResetFixture f;
    QTemporaryDir dir;
    // Where the index file should be stands a folder with something in it: it cannot be removed.
    const QString index = dir.filePath(QStringLiteral("index.sqlite"));
    QVERIFY(QDir().mkpath(index + QStringLiteral("/kept")));
    photolibrary::PSPhotostreamAccess library({dir.filePath(QStringLiteral("photos/")), index});
    ApplicationReset reset(f.defaults, f.alerts, f.clearIndexOf(library));
    QSignalSpy terminate(&reset, &ApplicationReset::terminateRequested);
    QSignalSpy failed(&reset, &ApplicationReset::resetFailed);
    // reset() starts without the confirmation sheet; the failure arrives later through
    // resetFailed, hence the polling that follows.
    reset.reset();
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
    QCOMPARE(terminate.size(), 0);
    QCOMPARE(f.alerts.alerts.size(), 1);
    const QString alert = f.alerts.alerts.first();
    // The failure alert is recorded with a leading "!", then the title and the index path; the
    // completion alert in the previous test carries no such mark.
    QVERIFY2(alert.startsWith(u'!' + ui(QStringLiteral("resetIndexFailedTitle")) + u'|' + index),
             qPrintable(alert));
    QVERIFY(alert.endsWith(ui(QStringLiteral("resetFailedAdvice"))));
    // The preferences were not touched, and the person may try again.
    QVERIFY(QSettings(f.defaults.filePath(), QSettings::IniFormat)
                .value(BrowserDefaults::eulaAccepted())
                .toBool());
    QVERIFY(!reset.isResetting());
}

void TestMainMenu::resetThatCannotWriteThePreferencesSaysSoAndStays()
{
    QTemporaryDir dir;
    // Where the preferences file should be stands a folder with something in it: it cannot be
    // written.
    const QString file = dir.filePath(QStringLiteral("prefs.conf"));
    // The same setup as the index test, now at the preferences path: a file cannot be written
    // where a non-empty folder stands.
    QVERIFY(QDir().mkpath(file + QStringLiteral("/kept")));
    // No defaults are registered here; only the one stored key matters to the reset.
    UserDefaults defaults(file);
    defaults.setBool(BrowserDefaults::eulaAccepted(), true);
    RecordingAlertPresenter alerts;
    bool cleared = false;
    ApplicationReset reset(defaults, alerts, [&](std::function<void(const QString &)> done) {
        cleared = true;
        // The index step answers synchronously, so the whole reset, failed preferences write
        // included, is over when reset() returns and the counts are checked without waiting.
        done(QString());
    });
    QSignalSpy terminate(&reset, &ApplicationReset::terminateRequested);
    QSignalSpy failed(&reset, &ApplicationReset::resetFailed);
    reset.reset();
    QVERIFY(cleared);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(terminate.size(), 0);
    QCOMPARE(alerts.alerts.size(), 1);
    // The reason text takes the preferences path through arg, so the alert names the file that
    // could not be written.
    QVERIFY2(alerts.alerts.first().startsWith(
                 u'!' + ui(QStringLiteral("resetPreferencesFailedTitle")) + u'|' +
                 ui(QStringLiteral("resetPreferencesFailedReason")).arg(defaults.filePath())),
             qPrintable(alerts.alerts.first()));
}

// QTEST_MAIN creates the application object and runs every private slot as a test, initTestCase
// first.
QTEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
