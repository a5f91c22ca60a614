// Copying photos out of the photo folder, handing them to the e-mail program, and hiding photos
// after the confirmation sheet.
#include "RecordingAlertPresenter.h"
#include "RecordingDistributedCenter.h"
#include "browser/export/HideConfirmation.h"
#include "browser/export/MailComposer.h"
#include "browser/export/PhotoExporter.h"
#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/UserDefaults.h"
#include "browser/status/AlertSheetController.h"
#include "common/LibraryWaiter.h"
#include "common/PhotoFactory.h"
#include "common/TestDatabase.h"
#include "photolibrary/PSPhotostreamAccess.h"
#include "photolibrary/PSPhotostreamDelegate.h"
#include "platform/StringTable.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace browser;

namespace {

// Looks up a user-interface text in the "UI" table and passes the key as the fallback too, so
// expected texts go through the same lookup as the code under test and a missing entry yields the
// key itself.
QString ui(const QString &key)
{
    return platform::StringTable::text(QStringLiteral("UI"), key, key);
}

// Returns an empty array when the file cannot be opened, so a comparison against a copy that was
// never made fails as a plain mismatch.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent folders are made first so a target under a folder that does not exist yet can be written;
// the result is true only if the open succeeded and every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// A photo folder with a few photo files and the folders they are exported into.
class ExportFixture
{
public:
    // The exporter gets the alert recorder, the notification recorder and three callbacks for
    // Downloads, Desktop and the chosen folder; the callbacks read the fixture when called, so
    // setting `chosen` after construction changes where exportToChosenFolder copies, and with
    // `chosen` empty it copies nothing and alerts nothing, as the tests show.
    ExportFixture()
        : exporter({alerts, &center, [this] { return downloads(); }, [this] { return desktop(); },
                    [this] { return chosen; }})
    {}

    // Photos go under photos/asset/ in the temporary root; a failed write ends the whole run
    // through qFatal, since every later check would rest on a missing source.
    QString photo(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_root.filePath(QStringLiteral("photos/asset/") + name);
        if (!writeFile(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // Downloads and Desktop lie under home/ inside the temporary root, so exports never reach the
    // user's real folders; neither folder exists until the exporter or a test creates it.
    QString downloads() const { return m_root.filePath(QStringLiteral("home/Downloads")); }
    QString desktop() const { return m_root.filePath(QStringLiteral("home/Desktop")); }
    QString folder(const QString &name) const { return m_root.filePath(name); }

private:
    // Declared before the recorders, `chosen` and `exporter`; members are built in declaration
    // order, so everything the exporter's constructor is handed already exists.
    QTemporaryDir m_root;

public:
    RecordingAlertPresenter alerts;
    RecordingDistributedCenter center;
    QString chosen;
    PhotoExporter exporter;
};

// A window for sheets, and the buttons of the sheet shown over it.
class SheetHost
{
public:
    // The window is shown so sheets have a visible parent to attach to.
    SheetHost()
    {
        window.resize(700, 500);
        window.show();
    }
    QWidget *sheet(AlertSheetController &controller) const { return controller.sheetWindow(); }
    // Missing labels or buttons give an empty string, so a QCOMPARE against the expected text
    // reports the mismatch instead of dereferencing null.
    QString text(AlertSheetController &controller, const QString &name) const
    {
        auto *label = sheet(controller)->findChild<QLabel *>(name);
        return label ? label->text() : QString();
    }
    QString button(AlertSheetController &controller, const QString &name) const
    {
        auto *button = sheet(controller)->findChild<QAbstractButton *>(name);
        return button ? button->text() : QString();
    }
    // On a missing button QVERIFY records the failure and returns from this helper; the calling
    // test goes on.
    void click(AlertSheetController &controller, const QString &name) const
    {
        auto *button = sheet(controller)->findChild<QAbstractButton *>(name);
        QVERIFY(button);
        button->click();
    }

    QWidget window;
};

// Wraps local-file URLs in a QVariant holding QList<QUrl>, the form
// HideConfirmation::pathsFromHideList reads; an empty input gives a valid variant holding an empty
// list.
QVariant hideList(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    return QVariant::fromValue(urls);
}

// Counts what the library reports about hiding.
class HideRecorder final : public photolibrary::PSPhotostreamDelegate
{
public:
    // Every delegate callback is a no-op except numberOfEntitiesWereHidden, so only hide reports
    // are kept, in arrival order.
    void entitySetDidChange() override {}
    void scanDidFinish(qint64) override {}
    void initialScanDidFinish(qint64) override {}
    void scanProgressChanged(qint64, qint64) override {}
    void initialLoadDidFinish(quint64) override {}
    void loadDidFinish(quint64) override {}
    void databaseDoesExist() override {}
    void databaseDoesNotExist() override {}
    void photostreamIsNotAvailable() override {}
    void gainReadAccessRequired() override {}
    void numberOfEntitiesWereHidden(quint64 hidden) override { reports << hidden; }

    QList<quint64> reports;
};

} // namespace

class TestExportAndHide : public QObject
{
    Q_OBJECT

private slots:
    // Test mode makes QStandardPaths return test-specific locations, so no real user settings or
    // data folders are touched.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void exportingTwiceAlertsAndKeepsTheFirstCopy();
    void batchExportCopiesWhatItCanAndTellsTheRest();
    void exportFailureLeavesNothingBehind();
    void exportToChosenFolder();
    void mailGetsEachFileAsItsOwnArgument();
    void mailWithoutTheToolSaysWhatToDo();

    void hideListPaths_data();
    void hideListPaths();
    void confirmationTexts_data();
    void confirmationTexts();
    void suppressionWithCancelHidesNothingButIsKept();
    void suppressedQuestionHidesAtOnce();
    void hidingTheSamePhotosAgainCountsThemOnce();
};

void TestExportAndHide::exportingTwiceAlertsAndKeepsTheFirstCopy()
{
    ExportFixture f;
    const QByteArray original = PhotoFactory::jpegBytes(QSize(64, 48));
    const QString source = f.photo(QStringLiteral("IMG_0001.JPG"), original);
    // The expected copy is the Downloads folder plus the source's file name.
    const QString copy = f.downloads() + QStringLiteral("/IMG_0001.JPG");

    // The Downloads folder does not exist yet: it is made.
    QVERIFY(f.exporter.exportPreviewedPhoto(source));
    // A successful export leaves identical bytes, raises no alert and posts exactly one
    // download-finished notification naming the copy's path.
    QCOMPARE(contents(copy), original);
    QVERIFY(f.alerts.alerts.isEmpty());
    QCOMPARE(f.center.posted, (QList<QPair<QString, QString>>{
                                  {QStringLiteral("com.apple.DownloadFileFinished"), copy}}));

    // The photo changes in its folder and is downloaded again: the copy there is not replaced.
    QVERIFY(writeFile(source, QByteArray("a different photo")));
    // The target now exists, so the export returns false and the copy keeps the first photo's
    // bytes even though the source changed.
    QVERIFY(!f.exporter.exportPreviewedPhoto(source));
    QCOMPARE(contents(copy), original);
    QCOMPARE(f.alerts.alerts.size(), 1);
    // Recorded alerts read '!' + title + '|' + advice; the title is filled with the file name and
    // the folder's display name "Downloads".
    QCOMPARE(f.alerts.alerts.first(),
             u'!' +
                 ui(QStringLiteral("exportFileExistsTitle"))
                     .arg(QStringLiteral("IMG_0001.JPG"), QStringLiteral("Downloads")) +
                 u'|' + ui(QStringLiteral("exportFileExistsAdvice")));
    QCOMPARE(f.center.posted.size(), 1); // nothing new to announce
}

// Set up so one name is in the way in Downloads (C) and two are in the way on the Desktop (A and
// B).
void TestExportAndHide::batchExportCopiesWhatItCanAndTellsTheRest()
{
    ExportFixture f;
    const QString a = f.photo(QStringLiteral("A.JPG"), "photo a");
    const QString b = f.photo(QStringLiteral("B.JPG"), "photo b");
    const QString c = f.photo(QStringLiteral("C.PNG"), "photo c");
    QVERIFY(writeFile(f.downloads() + QStringLiteral("/C.PNG"), "was there first"));
    QVERIFY(writeFile(f.desktop() + QStringLiteral("/A.JPG"), "was there first"));
    QVERIFY(writeFile(f.desktop() + QStringLiteral("/B.JPG"), "was there first"));

    // Downloads: A and B are copied, C is left alone; the announcement names the last copy made.
    QVERIFY(!f.exporter.exportToDownloads({a, b, c}));
    // A batch returns false when any file is skipped, yet the others are still copied; only one
    // notification is posted for the batch, naming B, the last copy actually made.
    QCOMPARE(contents(f.downloads() + QStringLiteral("/A.JPG")), QByteArray("photo a"));
    QCOMPARE(contents(f.downloads() + QStringLiteral("/B.JPG")), QByteArray("photo b"));
    QCOMPARE(contents(f.downloads() + QStringLiteral("/C.PNG")), QByteArray("was there first"));
    QCOMPARE(f.center.posted.size(), 1);
    QCOMPARE(f.center.posted.last().second, f.downloads() + QStringLiteral("/B.JPG"));
    // With a single name in the way the alert uses the same per-file "exists" title as a single
    // export.
    QCOMPARE(f.alerts.alerts.size(), 1);
    QVERIFY(f.alerts.alerts.last().startsWith(
        u'!' + ui(QStringLiteral("exportFileExistsTitle"))
                   .arg(QStringLiteral("C.PNG"), QStringLiteral("Downloads"))));

    // Desktop: two are in the way; one alert names both, and the desktop is not announced.
    QVERIFY(!f.exporter.exportToDesktop({a, b, c}));
    // On the Desktop only C is copied; with two names blocked the alert switches to the "some
    // failed" title filled with the count 2, names both files and still ends with the "exists"
    // advice.
    QCOMPARE(contents(f.desktop() + QStringLiteral("/C.PNG")), QByteArray("photo c"));
    QCOMPARE(contents(f.desktop() + QStringLiteral("/A.JPG")), QByteArray("was there first"));
    QCOMPARE(f.alerts.alerts.size(), 2);
    const QString alert = f.alerts.alerts.last();
    QVERIFY2(alert.startsWith(u'!' + ui(QStringLiteral("exportSomeFailedTitle")).arg(2)),
             qPrintable(alert));
    QVERIFY(alert.contains(QStringLiteral("A.JPG")) && alert.contains(QStringLiteral("B.JPG")));
    QVERIFY(alert.endsWith(ui(QStringLiteral("exportFileExistsAdvice"))));
    // Still one notification: Desktop exports post nothing.
    QCOMPARE(f.center.posted.size(), 1);
}

void TestExportAndHide::exportFailureLeavesNothingBehind()
{
    ExportFixture f;
    // A folder where a photo file should be cannot be read as one.
    const QString unreadable = f.folder(QStringLiteral("photos/IMG_9.JPG"));
    QVERIFY(QDir().mkpath(unreadable));
    QVERIFY(!f.exporter.exportToDownloads({unreadable}));
    // The failed copy leaves no file in Downloads, raises one alert with the exportFailed title
    // and advice, and posts nothing.
    QVERIFY(!QFileInfo::exists(f.downloads() + QStringLiteral("/IMG_9.JPG")));
    QCOMPARE(f.alerts.alerts.size(), 1);
    QVERIFY(
        f.alerts.alerts.first().startsWith(u'!' + ui(QStringLiteral("exportFailedTitle")) + u'|'));
    QVERIFY(f.alerts.alerts.first().endsWith(ui(QStringLiteral("exportFailedAdvice"))));
    QVERIFY(f.center.posted.isEmpty());
}

void TestExportAndHide::exportToChosenFolder()
{
    ExportFixture f;
    const QString a = f.photo(QStringLiteral("A.JPG"), "photo a");
    // Cancelled: nothing is copied and nothing is said.
    QVERIFY(!f.exporter.exportToChosenFolder({a}));
    // With `chosen` empty the export returns false and raises no alert.
    QVERIFY(f.alerts.alerts.isEmpty());
    // The folder must exist; the fixture's callback hands it to the exporter on the next call.
    f.chosen = f.folder(QStringLiteral("usb stick"));
    QVERIFY(QDir().mkpath(f.chosen));
    QVERIFY(f.exporter.exportToChosenFolder({a}));
    QCOMPARE(contents(f.chosen + QStringLiteral("/A.JPG")), QByteArray("photo a"));
    // A second export into the same folder meets the existing copy and alerts once; chosen-folder
    // exports never post a notification.
    QVERIFY(!f.exporter.exportToChosenFolder({a}));
    QCOMPARE(f.alerts.alerts.size(), 1);
    QVERIFY(f.center.posted.isEmpty());
}

void TestExportAndHide::mailGetsEachFileAsItsOwnArgument()
{
    QTemporaryDir dir;
    // A stand-in for the tool that writes each argument it gets on a line of its own.
    const QString tool = dir.filePath(QStringLiteral("xdg-email"));
    const QString log = dir.filePath(QStringLiteral("arguments"));
    QVERIFY(writeFile(tool, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                QFile::encodeName(log) + ".part\"\nmv \"" + QFile::encodeName(log) +
                                ".part\" \"" + QFile::encodeName(log) + "\"\n"));
    // The owner needs execute permission or the composer cannot start the script.
    QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Names that a shell would take apart or run.
    const QStringList files{dir.filePath(QStringLiteral("my holiday; rm -rf ~.jpg")),
                            dir.filePath(QStringLiteral("$(touch pwned).png"))};
    // The names hold ';', '~' and '$(...)'; the checks expect each path to arrive verbatim as one
    // argument after its own --attach, in order, with no "pwned" file created.
    RecordingAlertPresenter alerts;
    MailComposer mail(alerts, tool);
    QVERIFY(mail.sendItemsByMail(files));
    // The tool is started without waiting for it, so the test polls up to 10 s for the log.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(log), 10000);
    QCOMPARE(QString::fromUtf8(contents(log)).split(u'\n', Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("--attach"), files.at(0), QStringLiteral("--attach"),
                          files.at(1)}));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("pwned"))));
    QVERIFY(alerts.alerts.isEmpty());
}

void TestExportAndHide::mailWithoutTheToolSaysWhatToDo()
{
    RecordingAlertPresenter alerts;
    MailComposer mail(alerts, QStringLiteral("/nonexistent/xdg-email"));
    // An empty list fails at once without any alert, before the tool path matters.
    QVERIFY(!mail.sendItemsByMail({}));
    QVERIFY(alerts.alerts.isEmpty());
    // A tool that does not exist fails the send and yields exactly one alert with the mailFailed
    // title and text.
    QVERIFY(!mail.sendItemByMail(QStringLiteral("/tmp/IMG_1.JPG")));
    QCOMPARE(alerts.alerts, QStringList{u'!' + ui(QStringLiteral("mailFailedTitle")) + u'|' +
                                        ui(QStringLiteral("mailFailedText"))});
}

void TestExportAndHide::hideListPaths_data()
{
    // The column is a QVariant because the accepted inputs differ in type: QList<QUrl>, a
    // QVariantList of QUrl, or no value.
    QTest::addColumn<QVariant>("hideList");
    QTest::addColumn<QStringList>("paths");
    const QString a = QStringLiteral("/photos/a b/IMG_1.JPG");
    const QString b = QStringLiteral("/photos/IMG_2.JPG");
    // Order is kept and the space in "a b" comes back decoded from the URL.
    QTest::newRow("url list") << hideList({a, b}) << QStringList{a, b};
    QTest::newRow("variant list of urls")
        << QVariant(QVariantList{QUrl::fromLocalFile(b), QUrl::fromLocalFile(a)})
        << QStringList{b, a};
    // Non-file URLs are dropped and the local ones kept.
    QTest::newRow("remote urls are left out")
        << QVariant::fromValue(QList<QUrl>{QUrl(QStringLiteral("https://example.org/x.jpg")),
                                           QUrl::fromLocalFile(a)})
        << QStringList{a};
    // An invalid variant and an empty list both yield an empty path list.
    QTest::newRow("none") << QVariant() << QStringList{};
    QTest::newRow("empty list") << QVariant::fromValue(QList<QUrl>{}) << QStringList{};
}

void TestExportAndHide::hideListPaths()
{
    QFETCH(QVariant, hideList);
    QFETCH(QStringList, paths);
    QCOMPARE(HideConfirmation::pathsFromHideList(hideList), paths);
}

void TestExportAndHide::confirmationTexts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("informative");
    QTest::addColumn<QString>("button");
    // Counts pick the text: singular strings for one photo, plural strings for three with the
    // count filled into the informative text.
    QTest::newRow("one") << 1 << ui(QStringLiteral("Hide this photo permanentely?"))
                         << ui(QStringLiteral("confirmHidingPhoto"))
                         << ui(QStringLiteral("Hide Photo"));
    QTest::newRow("three") << 3 << ui(QStringLiteral("Hide these photos permanentely?"))
                           << ui(QStringLiteral("confirmHidingPhotos")).arg(3)
                           << ui(QStringLiteral("Hide Photos"));
}

void TestExportAndHide::confirmationTexts()
{
    QFETCH(int, count);
    QFETCH(QString, message);
    QFETCH(QString, informative);
    QFETCH(QString, button);
    QTemporaryDir dir;
    // A fresh prefs file in a temporary folder plus registered defaults leaves the suppression
    // flag off, so a sheet is shown.
    UserDefaults defaults(dir.filePath(QStringLiteral("prefs.conf")));
    BrowserDefaults::registerDefaults(defaults);
    QList<QStringList> hidden;
    // Each call of the callback appends one batch, so `hidden` shows both how often hiding ran and
    // with which paths.
    HideConfirmation confirmation(defaults, [&](const QStringList &paths) { hidden << paths; });
    SheetHost host;
    QStringList paths;
    for (int n = 1; n <= count; ++n)
        paths << QStringLiteral("/photos/IMG_%1.JPG").arg(n);

    // With the flag off, hidePhotos only opens the sheet; hiding waits for the answer.
    confirmation.hidePhotos(hideList(paths), &host.window);
    AlertSheetController &sheet = confirmation.sheetController();
    QVERIFY(sheet.isSheetShown());
    QCOMPARE(host.text(sheet, QStringLiteral("alertMessage")), message);
    QCOMPARE(host.text(sheet, QStringLiteral("alertInformativeText")), informative);
    QCOMPARE(host.button(sheet, QStringLiteral("alertDefaultButton")), button);
    QCOMPARE(host.button(sheet, QStringLiteral("alertOtherButton")), ui(QStringLiteral("Cancel")));
    // The plural text must actually carry the count.
    if (count == 3)
        QVERIFY(informative.contains(u'3'));
    QVERIFY(hidden.isEmpty()); // nothing before the answer

    // A second request while the question is open is not stacked on it.
    confirmation.hidePhotos(hideList({QStringLiteral("/photos/other.JPG")}), &host.window);
    // Only the first request's paths are hidden; the second request is dropped rather than queued
    // behind the open sheet.
    host.click(sheet, QStringLiteral("alertDefaultButton"));
    QVERIFY(!sheet.isSheetShown());
    QCOMPARE(hidden, QList<QStringList>{paths});
    // Answering without ticking the box leaves the suppression flag off.
    QVERIFY(!defaults.boolForKey(BrowserDefaults::suppressHidePhotosAlert()));
}

void TestExportAndHide::suppressionWithCancelHidesNothingButIsKept()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.conf"));
    UserDefaults defaults(file);
    BrowserDefaults::registerDefaults(defaults);
    QList<QStringList> hidden;
    HideConfirmation confirmation(defaults, [&](const QStringList &paths) { hidden << paths; });
    SheetHost host;
    confirmation.hidePhotos(hideList({QStringLiteral("/photos/IMG_1.JPG")}), &host.window);
    AlertSheetController &sheet = confirmation.sheetController();
    // The suppression checkbox is found by object name and labelled from the UI table.
    auto *box =
        sheet.sheetWindow()->findChild<QCheckBox *>(QStringLiteral("alertSuppressionButton"));
    QVERIFY(box);
    QCOMPARE(box->text(), ui(QStringLiteral("alertSuppressionButton")));
    box->click();
    // Ticking the box and then cancelling hides nothing yet still stores the flag; the check reads
    // the INI file through a separate QSettings, not through `defaults`.
    host.click(sheet, QStringLiteral("alertOtherButton"));
    QVERIFY(hidden.isEmpty());
    // Written to disk at once, not only remembered.
    QVERIFY(QSettings(file, QSettings::IniFormat)
                .value(BrowserDefaults::suppressHidePhotosAlert())
                .toBool());

    // From then on: no question.
    confirmation.hidePhotos(hideList({QStringLiteral("/photos/IMG_2.JPG")}), &host.window);
    // With the flag stored, the next request hides at once and no sheet is shown.
    QVERIFY(!sheet.isSheetShown());
    QCOMPARE(hidden, QList<QStringList>{{QStringLiteral("/photos/IMG_2.JPG")}});
}

void TestExportAndHide::suppressedQuestionHidesAtOnce()
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("prefs.conf")));
    BrowserDefaults::registerDefaults(defaults);
    // The flag is set before HideConfirmation is built, so no sheet is ever shown in this test.
    defaults.setBool(BrowserDefaults::suppressHidePhotosAlert(), true);
    QList<QStringList> hidden;
    HideConfirmation confirmation(defaults, [&](const QStringList &paths) { hidden << paths; });
    SheetHost host;
    const QStringList paths{QStringLiteral("/photos/IMG_1.JPG"),
                            QStringLiteral("/photos/IMG_2.JPG")};
    // Both paths go to the callback in one call.
    confirmation.hidePhotos(hideList(paths), &host.window);
    QVERIFY(!confirmation.sheetController().isSheetShown());
    QCOMPARE(hidden, QList<QStringList>{paths});
    // An empty list hides nothing and asks nothing.
    confirmation.hidePhotos(hideList({}), &host.window);
    // An empty list does not reach the callback, so the batch count stays at 1.
    QCOMPARE(hidden.size(), 1);
}

void TestExportAndHide::hidingTheSamePhotosAgainCountsThemOnce()
{
    TestDatabase db;
    QTemporaryDir photos;
    QStringList paths;
    // Four JPEGs, each in its own subfolder with capture times a minute apart, so the library
    // stores four separate entities.
    for (int n = 1; n <= 4; ++n) {
        const QString path = photos.filePath(QStringLiteral("asset%1/IMG_%1.JPG").arg(n));
        QDir().mkpath(QFileInfo(path).absolutePath());
        PhotoFactory::Exif exif;
        exif.dateTimeOriginal = PhotoFactory::exifDate(
            QDateTime(QDate(2016, 3, 1), QTime(8, 0), Qt::LocalTime).addSecs(60 * n));
        QVERIFY(PhotoFactory::writeJpeg(path, QSize(16, 12), exif));
        paths << path;
    }
    // The library is rooted at the photo folder (with a trailing slash) and the test database,
    // then scanned fully; all four photos must be stored before hiding starts.
    photolibrary::PSPhotostreamAccess library({photos.path() + u'/', db.path()});
    QVERIFY(LibraryWaiter::scanToTheEnd(library));
    QCOMPARE(library.numberOfStoredEntities(), 4u);
    HideRecorder recorder;
    // The delegate is set after the scan, so `reports` holds only hide results.
    library.setDelegate(&recorder);

    UserDefaults defaults(db.folder() + QStringLiteral("/prefs.conf"));
    BrowserDefaults::registerDefaults(defaults);
    defaults.setBool(BrowserDefaults::suppressHidePhotosAlert(), true);
    // With suppression on, each hidePhotos call goes straight to the library.
    HideConfirmation confirmation(
        defaults, [&library](const QStringList &hide) { library.hideEntitiesWithPaths(hide); });
    SheetHost host;
    // Asked twice in a row (a double click), the second time with a photo the library does not
    // hold and the same photo twice.
    confirmation.hidePhotos(hideList({paths.at(1)}), &host.window);
    confirmation.hidePhotos(
        hideList({paths.at(1), QStringLiteral("/elsewhere/IMG_9.JPG"), paths.at(1)}), &host.window);
    // Hiding is reported asynchronously; the test waits up to 20 s for both reports.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.reports.size(), 2, 20000);
    // The first request hides one photo; the second reports 0 because its photo is already hidden,
    // the unknown path matches nothing and the duplicate is not counted twice.
    QCOMPARE(recorder.reports, (QList<quint64>{1, 0}));
    QCOMPARE(library.numberOfStoredEntities(), 3u);
    // The database holds exactly one hidden row and the stored count drops from 4 to 3.
    QCOMPARE(
        db.scalar(QStringLiteral("SELECT count(*) FROM p_s_photostream_entity WHERE hidden = '1'")),
        QStringLiteral("1"));
    // `recorder` was declared after `library` and is destroyed first, so the library is left
    // without a pointer to it.
    library.setDelegate(nullptr);
}

QTEST_MAIN(TestExportAndHide)
#include "tst_exportandhide.moc"
