/*
 * Tests how a photo folder is judged and then chosen. PhotoFolderCheck::check sorts a path into an
 * Outcome against a home folder. PhotoFolderChooser takes the folder that an injected picker
 * returns and checks it. A refusal raises one alert through the presenter, and a very broad folder
 * raises a sheet asking the user first. An accepted folder is written to the UserDefaults file and
 * announced by photoFolderChosen. Fixture holds the state the picker lambda shares with each test,
 * and PreferencesDialog is shown reading the same defaults.
 */
#include "RecordingAlertPresenter.h"
#include "browser/menu/PhotoFolderChooser.h"
#include "browser/menu/PreferencesDialog.h"
#include "browser/settings/PhotoFolderCheck.h"
#include "browser/settings/UserDefaults.h"
#include "browser/status/StatusLook.h"
#include "common/PhotoFactory.h"
#include "photolibrary/PhotoFolder.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <thread>
#include <unistd.h>

using namespace browser;
using Outcome = PhotoFolderCheck::Outcome;

namespace {

// A chooser over preferences in a folder of the test's own, answering the folder chooser with
// whatever `answer` holds.
class Fixture
{
public:
    // m_config is declared above defaults, so it is constructed first and the preferences file
    // path is built from an existing temporary folder; keep that member order.
    Fixture()
        : defaults(m_config.filePath(QStringLiteral("me.tessaly.glimmerfold.conf")))
    {}

    // Builds the chooser on the first call only, so the check and timeout given then apply for the
    // fixture's whole life and later arguments are ignored. The picker lambda records where it was
    // asked to start and returns answer; an empty answer stands for a cancelled picker.
    PhotoFolderChooser &chooser(std::function<Outcome(const QString &, const QString &)> check = {},
                                std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        if (!m_chooser) {
            m_chooser = std::make_unique<PhotoFolderChooser>(
                PhotoFolderChooser::Services{defaults, alerts,
                                             [this](QWidget *, const QString &start) {
                                                 startedAt = start;
                                                 return answer;
                                             },
                                             home.path(), std::move(check), timeout});
        }
        return *m_chooser;
    }
    // The folder the agent would read from the preferences file.
    photolibrary::PhotoFolder storedFolder() const
    {
        return photolibrary::PhotoFolder::fromPreferences(defaults.filePath());
    }

    QTemporaryDir home;
    QString answer;
    QString startedAt;
    RecordingAlertPresenter alerts;
    QWidget window;

private:
    QTemporaryDir m_config;

public:
    UserDefaults defaults;

private:
    // Declared last so it is destroyed first, before the defaults and alerts it refers to.
    std::unique_ptr<PhotoFolderChooser> m_chooser;
};

// Returns the first visible button with that object name in any top-level widget, or nullptr while
// no sheet is up, so callers poll it with QTRY_VERIFY.
QAbstractButton *sheetButton(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *button = widget->findChild<QAbstractButton *>(name);
            button && button->isVisible())
            return button;
    }
    return nullptr;
}

} // namespace

class TestPhotoFolderChooser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void checkOutcomes_data();
    void checkOutcomes();
    void usableFolderIsStoredForBothPrograms();
    void refusedFolderSaysWhyAndKeepsTheFolderInUse_data();
    void refusedFolderSaysWhyAndKeepsTheFolderInUse();
    void folderThatDoesNotAnswerNeverHoldsTheWindow();
    void veryBroadFolderIsAskedAbout_data();
    void veryBroadFolderIsAskedAbout();
    void cancelledOrUnchangedChoiceChangesNothing();
    void preferencesShowTheFolderAndOfferAnother();
};

// Rows are relative to a fresh temporary root: an empty name is the root itself, which lies above
// root/home, and "relative" becomes the bare path "Pictures".
void TestPhotoFolderChooser::checkOutcomes_data()
{
    QTest::addColumn<QString>("relative"); // below the test's root, "~" the home folder in it
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("folder") << "Pictures" << Outcome::Usable;
    QTest::newRow("folder with trailing slash") << "Pictures/" << Outcome::Usable;
    QTest::newRow("link to a folder") << "link-to-pictures" << Outcome::Usable;
    QTest::newRow("missing") << "nowhere" << Outcome::Missing;
    QTest::newRow("dangling link") << "dangling" << Outcome::Missing;
    QTest::newRow("file") << "photo.jpg" << Outcome::NotAFolder;
    QTest::newRow("below a file") << "photo.jpg/inside" << Outcome::NotAFolder;
    QTest::newRow("link loop") << "loop-a" << Outcome::LinkLoop;
    QTest::newRow("home folder") << "~" << Outcome::VeryBroad;
    QTest::newRow("above the home folder") << "" << Outcome::VeryBroad;
    QTest::newRow("in the home folder") << "~/Pictures" << Outcome::Usable;
    QTest::newRow("relative path") << "relative" << Outcome::Missing;
}

// loop-a and loop-b point at each other, dangling points at a name never created, and photo.jpg is
// a plain file, so "photo.jpg/inside" lies below a file.
void TestPhotoFolderChooser::checkOutcomes()
{
    QFETCH(QString, relative);
    QFETCH(Outcome, outcome);
    QTemporaryDir root;
    QDir dir(root.path());
    dir.mkpath(QStringLiteral("Pictures"));
    dir.mkpath(QStringLiteral("home/Pictures"));
    QVERIFY(PhotoFactory::writeBytes(root.filePath(QStringLiteral("photo.jpg")), "x"));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("Pictures")),
                        root.filePath(QStringLiteral("link-to-pictures"))));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("gone")),
                        root.filePath(QStringLiteral("dangling"))));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("loop-b")),
                        root.filePath(QStringLiteral("loop-a"))));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("loop-a")),
                        root.filePath(QStringLiteral("loop-b"))));
    const QString home = root.filePath(QStringLiteral("home"));
    QString path;
    if (relative == QLatin1String("relative"))
        path = QStringLiteral("Pictures");
    else if (relative.startsWith(QLatin1Char('~')))
        path = home + relative.mid(1);
    else
        path = root.path() + QLatin1Char('/') + relative;
    QCOMPARE(PhotoFolderCheck::check(path, home), outcome);
    // "/" is checked on every row and must always count as very broad.
    QCOMPARE(PhotoFolderCheck::check(QStringLiteral("/"), home), Outcome::VeryBroad);
    // For each refusal, the text looked up for its key must not begin with "photoFolder".
    if (outcome != Outcome::Usable)
        QVERIFY(!StatusLook::text(PhotoFolderCheck::textKey(outcome)).startsWith(u"photoFolder"));
}

// The picker answers "Camera Uploads/" but the emitted and stored path lack the trailing slash,
// and the layout is Tree. The stored folder matches right after the signal, so it is written at
// once. With the answer then cleared, the second choice is a cancel, and the test only checks that
// it starts at the folder just chosen.
void TestPhotoFolderChooser::usableFolderIsStoredForBothPrograms()
{
    Fixture f;
    QDir(f.home.path()).mkpath(QStringLiteral("Camera Uploads"));
    f.answer = f.home.filePath(QStringLiteral("Camera Uploads/"));
    QSignalSpy chosen(&f.chooser(), &PhotoFolderChooser::photoFolderChosen);
    f.chooser().chooseFolder(&f.window);
    QCOMPARE(f.startedAt, f.home.path()); // no folder chosen yet: the chooser opens at home
    QTRY_COMPARE(chosen.size(), 1);
    const auto folder = chosen.first().first().value<photolibrary::PhotoFolder>();
    QCOMPARE(folder.path, f.home.filePath(QStringLiteral("Camera Uploads")));
    QCOMPARE(folder.layout, photolibrary::PhotoFolder::Layout::Tree);
    QCOMPARE(f.storedFolder(), folder); // written at once, where the agent reads it
    QVERIFY(f.alerts.alerts.isEmpty());
    QVERIFY(!f.chooser().isBusy());

    // The next choice starts where the last one ended.
    f.answer.clear();
    f.chooser().chooseFolder(&f.window);
    QCOMPARE(f.startedAt, folder.path);
}

void TestPhotoFolderChooser::refusedFolderSaysWhyAndKeepsTheFolderInUse_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // a part of the warning's text
    QTest::newRow("missing") << "gone"
                             << "does not exist";
    QTest::newRow("file") << "photo.jpg"
                          << "is a file";
    QTest::newRow("link loop") << "loop"
                               << "round in a circle";
    if (geteuid() != 0) // the superuser may read anything
        QTest::newRow("unreadable") << "locked"
                                    << "not allowed to read";
}

// "locked" keeps only the owner's write bit, so it can be neither listed nor entered; "loop" is a
// link to itself. Pictures is stored beforehand so the test can show that a refusal leaves it in
// place.
void TestPhotoFolderChooser::refusedFolderSaysWhyAndKeepsTheFolderInUse()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    Fixture f;
    QDir dir(f.home.path());
    dir.mkpath(QStringLiteral("Pictures"));
    dir.mkpath(QStringLiteral("locked"));
    QFile::setPermissions(f.home.filePath(QStringLiteral("locked")), QFileDevice::WriteOwner);
    QVERIFY(PhotoFactory::writeBytes(f.home.filePath(QStringLiteral("photo.jpg")), "x"));
    QVERIFY(QFile::link(f.home.filePath(QStringLiteral("loop")),
                        f.home.filePath(QStringLiteral("loop"))));
    f.defaults.setValue(photolibrary::PhotoFolder::preferenceKey(),
                        f.home.filePath(QStringLiteral("Pictures")));
    f.defaults.synchronize();

    QSignalSpy chosen(&f.chooser(), &PhotoFolderChooser::photoFolderChosen);
    QSignalSpy checked(&f.chooser(), &PhotoFolderChooser::folderChecked);
    f.answer = f.home.filePath(name);
    f.chooser().chooseFolder(&f.window);
    // The refusal is awaited through folderChecked because the check finishes after chooseFolder
    // returns.
    QTRY_COMPARE(checked.size(), 1);
    QCOMPARE(f.alerts.alerts.size(), 1);
    const QString alert = f.alerts.alerts.first();
    QVERIFY2(alert.contains(expected), qPrintable(alert));
    QVERIFY2(alert.contains(f.answer), qPrintable(alert)); // it names the folder
    QVERIFY(chosen.isEmpty());
    QCOMPARE(f.storedFolder().path, f.home.filePath(QStringLiteral("Pictures")));
    QVERIFY(!f.chooser().isBusy());
    // Gives the owner read and execute back on "locked" so the temporary folder can be removed.
    QFile::setPermissions(f.home.filePath(QStringLiteral("locked")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The first chooser() call fixes a check that sleeps two seconds and a 200 ms timeout.
// chooseFolder has to return in under a second and leave the chooser busy. A second choice made
// while it is busy starts no check, so folderChecked fires once, with Unavailable and a "does not
// answer" alert.
void TestPhotoFolderChooser::folderThatDoesNotAnswerNeverHoldsTheWindow()
{
    Fixture f;
    // A network drive that went away: the check does not return for a long time.
    const auto stuck = [](const QString &, const QString &) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return Outcome::Usable;
    };
    QSignalSpy chosen(&f.chooser(stuck, std::chrono::milliseconds(200)),
                      &PhotoFolderChooser::photoFolderChosen);
    QSignalSpy checked(&f.chooser(), &PhotoFolderChooser::folderChecked);
    f.answer = QStringLiteral("/mnt/nas/photos");
    QElapsedTimer clock;
    clock.start();
    f.chooser().chooseFolder(&f.window);
    QVERIFY(clock.elapsed() < 1000); // the window went on at once
    QVERIFY(f.chooser().isBusy());
    f.chooser().chooseFolder(&f.window); // a second choice meanwhile is ignored
    QTRY_COMPARE(checked.size(), 1);
    QCOMPARE(checked.first().at(1).value<Outcome>(), Outcome::Unavailable);
    QCOMPARE(f.alerts.alerts.size(), 1);
    QVERIFY(f.alerts.alerts.first().contains(QStringLiteral("does not answer")));
    // The late answer is ignored: nothing is stored.
    QTest::qWait(2200);
    QVERIFY(chosen.isEmpty());
    QCOMPARE(checked.size(), 1);
    QCOMPARE(f.storedFolder().layout, photolibrary::PhotoFolder::Layout::PhotoStream);
}

void TestPhotoFolderChooser::veryBroadFolderIsAskedAbout_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("stored");
    QTest::newRow("use it") << "alertDefaultButton" << true;
    QTest::newRow("cancel") << "alertOtherButton" << false;
}

void TestPhotoFolderChooser::veryBroadFolderIsAskedAbout()
{
    QFETCH(QString, button);
    QFETCH(bool, stored);
    Fixture f;
    // The window must be shown and exposed for the sheet's buttons to become visible.
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QSignalSpy chosen(&f.chooser(), &PhotoFolderChooser::photoFolderChosen);
    // The home folder itself is very broad, so the chooser asks through a sheet rather than the
    // alert presenter, which stays empty.
    f.answer = f.home.path();
    f.chooser().chooseFolder(&f.window);
    QAbstractButton *pressed = nullptr;
    QTRY_VERIFY((pressed = sheetButton(button)));
    pressed->click();
    QTRY_VERIFY(!f.chooser().isBusy());
    QCOMPARE(chosen.size(), stored ? 1 : 0);
    // Cancelling leaves the preferences on the standard folder.
    QCOMPARE(f.storedFolder().path,
             stored ? f.home.path() : photolibrary::PhotoFolder::standard().path);
    QVERIFY(f.alerts.alerts.isEmpty());
}

// A cancelled picker starts no check and leaves the chooser idle at once. Choosing Pictures, then
// the same folder with a trailing slash, is checked twice but announced only once, because the
// second path is the folder already chosen.
void TestPhotoFolderChooser::cancelledOrUnchangedChoiceChangesNothing()
{
    Fixture f;
    QDir(f.home.path()).mkpath(QStringLiteral("Pictures"));
    QSignalSpy chosen(&f.chooser(), &PhotoFolderChooser::photoFolderChosen);
    QSignalSpy checked(&f.chooser(), &PhotoFolderChooser::folderChecked);
    f.answer.clear(); // the person cancelled the chooser
    f.chooser().chooseFolder(&f.window);
    QVERIFY(!f.chooser().isBusy());
    QVERIFY(checked.isEmpty());

    f.answer = f.home.filePath(QStringLiteral("Pictures"));
    f.chooser().chooseFolder(&f.window);
    QTRY_COMPARE(chosen.size(), 1);
    f.answer += QLatin1Char('/'); // the same folder again
    f.chooser().chooseFolder(&f.window);
    QTRY_COMPARE(checked.size(), 2);
    QCOMPARE(chosen.size(), 1);
}
void TestPhotoFolderChooser::preferencesShowTheFolderAndOfferAnother()
{
    Fixture f;
    // With no folder stored, the label shows the standard folder and says it is the phone's.
    PreferencesDialog dialog(f.defaults);
    // Until one is chosen, the phone's folder, said to be the default.
    QVERIFY(dialog.photoFolderLabel()->text().contains(
        QStringLiteral("iLifeAssetManagement/assets/sub")));
    QVERIFY(dialog.photoFolderLabel()->text().contains(QStringLiteral("phone")));
    const QString chosen = f.home.filePath(QStringLiteral("Camera Uploads"));
    f.defaults.setValue(photolibrary::PhotoFolder::preferenceKey(), chosen);
    // setValue without synchronize already updates the label.
    QCOMPARE(dialog.photoFolderLabel()->text(), chosen); // follows the preference live
    QSignalSpy requested(&dialog, &PreferencesDialog::chooseFolderRequested);
    dialog.chooseFolderButton()->click();
    QCOMPARE(requested.size(), 1);
    // If GLIMMERFOLD_SCREENSHOTS names a folder, the dialog is shown and saved there as
    // preferences.png; otherwise this step is skipped.
    if (const QByteArray folder = qgetenv("GLIMMERFOLD_SCREENSHOTS"); !folder.isEmpty()) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.grab().save(QFile::decodeName(folder) + QStringLiteral("/preferences.png"));
    }
}

// QTEST_MAIN creates a QApplication, which the widgets, sheet and dialog need.
QTEST_MAIN(TestPhotoFolderChooser)
#include "tst_photofolderchooser.moc"
