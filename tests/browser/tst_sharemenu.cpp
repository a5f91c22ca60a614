// The photo context menu: its sections and their order, export into Downloads, hiding, sharing
// and opening with another application. Sharing runs fake tools on PATH; the applications come
// from a fake registry.
#include "EventRecorder.h"
#include "FakeApplicationRegistry.h"
#include "RecordingDistributedCenter.h"
#include "common/FakeTools.h"

#include "browser/bus/EventCode.h"
#include "browser/bus/NotificationCenter.h"
#include "browser/sharemenu/ApplicationChooserDialog.h"
#include "browser/sharemenu/ShareMenu.h"
#include "browser/sharemenu/TYOpenWithAppMenu.h"
#include "platform/SharingService.h"
#include "platform/SharingServiceRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace browser;
using platform::ApplicationInfo;
using platform::SharingItem;

namespace {

// Adds one square pixmap per side, giving a fake application an icon with several sizes for the
// small-icon reduction.
QIcon iconOfSizes(std::initializer_list<int> sides)
{
    QIcon icon;
    for (const int side : sides) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::darkCyan);
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Field order for ApplicationInfo is id, desktop file path, display name, command and icon; the
// icon defaults to none.
ApplicationInfo application(const QString &id, const QString &path, const QString &name,
                            const QString &command, const QIcon &icon = {})
{
    return ApplicationInfo{id, path, name, command, icon};
}

// A one-colour 32x24 image as a sharing entity. The colour tells which entity ended up in a shared
// file.
SharingItem colouredItem(const QColor &colour)
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(colour);
    return SharingItem::fromImage(image);
}

// The menu's items as text, "---" for a separator, "(off)" after a disabled one.
QStringList itemTexts(const QMenu &menu)
{
    QStringList texts;
    // Texts are compared raw, so an ampersand in an application name shows up doubled, as in
    // "Paint && Draw".
    for (const QAction *item : menu.actions()) {
        if (item->isSeparator())
            texts << QStringLiteral("---");
        else
            texts << item->text() + (item->isEnabled() ? QString() : QStringLiteral(" (off)"));
    }
    return texts;
}

// Matches the raw text exactly. Returns the first match, or nullptr if none matches.
QAction *itemTitled(const QMenu &menu, const QString &text)
{
    for (QAction *item : menu.actions()) {
        if (item->text() == text)
            return item;
    }
    return nullptr;
}

} // namespace

// QtTest runs init before and cleanup after each test function, so every test gets fresh folders,
// tools and registries.
class TestShareMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sectionsAndTheirOrder_data();
    void sectionsAndTheirOrder();
    void exportNeverReplacesAndNotifiesOnce();
    void hidePostsThePaths();
    void sharingHandsOverTheEntitiesNotThePaths();
    void openWithListsEachApplicationOnceAndOpensEveryPhoto();
    void otherApplicationOpensEveryPhotoWithTheChosenOne();
    void smallIcons_data();
    void smallIcons();

private:
    // Photo files 1 .. n, blue, in a folder of their own.
    QList<QUrl> photos(int count);
    // Builds the menu from the shared centres, a Downloads path inside the temporary root, the
    // sharing registry and the fake applications. It sets the entities before calling layout, so
    // the laid-out items reflect them.
    std::unique_ptr<ShareMenu> menu(const QList<QUrl> &paths, const QList<SharingItem> &entities);

    // Holds the photos folder and the Downloads folder. It is recreated per test and deleted with
    // them.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<FakeTools> m_tools;
    std::unique_ptr<platform::SharingServiceRegistry> m_sharing;
    NotificationCenter m_center;
    // Records each distributed notification as a (name, path) pair.
    RecordingDistributedCenter m_distributed;
    // forFile answers the per-file query and all feeds the chooser. askedFor and opened record
    // what the menu asked for and launched.
    FakeApplicationRegistry m_applications;
};

// By default a single Viewer application handles the file, which is why every Open With section in
// the data rows lists Viewer.
void TestShareMenu::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    m_tools = std::make_unique<FakeTools>();
    m_sharing = std::make_unique<platform::SharingServiceRegistry>();
    m_distributed.posted.clear();
    m_applications = FakeApplicationRegistry();
    m_applications.forFile = {application(QStringLiteral("viewer.desktop"),
                                          QStringLiteral("/apps/viewer.desktop"),
                                          QStringLiteral("Viewer"), QStringLiteral("/bin/viewer"))};
}

// Releases objects in the reverse order of init. Dropping m_root removes the temporary folder with
// all photos and exported copies.
void TestShareMenu::cleanup()
{
    m_sharing.reset();
    m_tools.reset();
    m_root.reset();
}

// With a count of 0 the list is empty, but the photos folder is still created.
QList<QUrl> TestShareMenu::photos(int count)
{
    QDir(m_root->path()).mkpath(QStringLiteral("photos"));
    QList<QUrl> urls;
    for (int n = 1; n <= count; ++n) {
        const QString path = m_root->filePath(QStringLiteral("photos/IMG_%1.JPG").arg(n));
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(Qt::blue);
        image.setPixel(n, 0, qRgb(n, n, n)); // each file its own bytes
        // Aborts the whole run if a JPEG cannot be written, since every test depends on these
        // files.
        if (!image.save(path, "JPEG"))
            qFatal("cannot write %s", qPrintable(path));
        urls << QUrl::fromLocalFile(path);
    }
    return urls;
}

std::unique_ptr<ShareMenu> TestShareMenu::menu(const QList<QUrl> &paths,
                                               const QList<SharingItem> &entities)
{
    auto menu = ShareMenu::menuForItems(paths, {m_center, &m_distributed,
                                                m_root->filePath(QStringLiteral("Downloads")),
                                                m_sharing.get(), &m_applications});
    menu->setEntities(entities);
    menu->layout();
    return menu;
}

// Each row gives the number of photos, the number of entities and the expected item texts. No tool
// is installed in these rows, so Copy is the only entry after the disabled Share With heading.
// Hide says Photo for one path and Photos for more. Without entities the two separators sit next
// to each other, and without paths there is no separator at all.
void TestShareMenu::sectionsAndTheirOrder_data()
{
    QTest::addColumn<int>("paths");
    QTest::addColumn<int>("entities");
    QTest::addColumn<QStringList>("items");

    const QStringList sharing = {"Share With… (off)", "Copy"};
    const QStringList openWith = {"Open With… (off)", "Viewer", "Other Application…"};
    QTest::newRow("one photo") << 1 << 1
                               << QStringList{"Export To Downloads", "Hide Photo", "---"} +
                                      sharing + QStringList{"---"} + openWith;
    QTest::newRow("two photos") << 2 << 2
                                << QStringList{"Export To Downloads", "Hide Photos", "---"} +
                                       sharing + QStringList{"---"} + openWith;
    QTest::newRow("entities without paths: sharing alone, no separator") << 0 << 2 << sharing;
    QTest::newRow("paths without entities: no sharing section")
        << 3 << 0 << QStringList{"Export To Downloads", "Hide Photos", "---", "---"} + openWith;
    QTest::newRow("nothing: an empty menu") << 0 << 0 << QStringList();
}

void TestShareMenu::sectionsAndTheirOrder()
{
    QFETCH(int, paths);
    QFETCH(int, entities);
    QFETCH(QStringList, items);
    QList<SharingItem> images;
    for (int n = 0; n < entities; ++n)
        images << colouredItem(Qt::red);
    const auto shareMenu = menu(photos(paths), images);
    QCOMPARE(shareMenu->title(), QStringLiteral("Share"));
    QCOMPARE(itemTexts(*shareMenu), items);
    // Only the first photo chooses the applications.
    QCOMPARE(m_applications.askedFor.size(), paths > 0 ? 1 : 0);
    if (paths > 0)
        QVERIFY(m_applications.askedFor.first().endsWith(QStringLiteral("/IMG_1.JPG")));
}

// IMG_2 already exists in Downloads with other content. The export copies IMG_1 and IMG_3 byte for
// byte, leaves IMG_2 untouched, and posts a single notification naming IMG_3.
void TestShareMenu::exportNeverReplacesAndNotifiesOnce()
{
    const QList<QUrl> urls = photos(3);
    const QString downloads = m_root->filePath(QStringLiteral("Downloads"));
    // Downloads is created in advance so the clashing file can be placed there before the export.
    QDir().mkpath(downloads);
    QFile existing(downloads + QStringLiteral("/IMG_2.JPG"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("kept as it was");
    existing.close();

    const auto shareMenu = menu(urls, {});
    shareMenu->exportItem()->trigger();
    for (const int n : {1, 3}) {
        QFile source(urls[n - 1].toLocalFile());
        QFile copy(downloads + QStringLiteral("/IMG_%1.JPG").arg(n));
        QVERIFY(source.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), source.readAll());
    }
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("kept as it was"));
    const QPair<QString, QString> third{QStringLiteral("com.apple.DownloadFileFinished"),
                                        downloads + QStringLiteral("/IMG_3.JPG")};
    QCOMPARE(m_distributed.posted, (QList<QPair<QString, QString>>{third}));

    // Every file is there already: nothing is copied and nothing posted.
    shareMenu->exportItem()->trigger();
    QCOMPARE(m_distributed.posted.size(), 1);
    // The folder holds exactly three files: two copies and the untouched IMG_2.
    QCOMPARE(QDir(downloads).entryList(QDir::Files).size(), 3);
}

// Hiding posts HidePhotos with the photo URLs in their original order. The entities play no part.
void TestShareMenu::hidePostsThePaths()
{
    EventRecorder recorder(&m_center);
    const QList<QUrl> urls = photos(2);
    const auto shareMenu = menu(urls, {colouredItem(Qt::red), colouredItem(Qt::green)});
    shareMenu->hideItem()->trigger();
    QCOMPARE(recorder.codes, QList<qint32>{HidePhotos});
    QCOMPARE(recorder.objects.first().value<QList<QUrl>>(), urls);
}

void TestShareMenu::sharingHandsOverTheEntitiesNotThePaths()
{
    // The Email service is installed here, which puts an Email item in the sharing section.
    m_tools->install(QStringLiteral("xdg-email"));
    // The files are blue; the entities are red and green.
    const auto shareMenu = menu(photos(2), {colouredItem(Qt::red), colouredItem(Qt::green)});
    QAction *email = itemTitled(*shareMenu, QStringLiteral("Email"));
    QVERIFY(email);
    const QVariantMap payload = email->data().toMap();
    // QVariantMap keeps its keys sorted, so this order is alphabetical and also proves there are
    // no other keys.
    QCOMPARE(payload.keys(), (QStringList{"entities", "service"}));
    QVERIFY(qobject_cast<platform::SharingService *>(
        payload.value(QStringLiteral("service")).value<QObject *>()));
    QCOMPARE(payload.value(QStringLiteral("entities")).value<QList<SharingItem>>().size(), 2);

    email->trigger();
    // Polls, since the tool may run after trigger has returned.
    QTRY_COMPARE(m_tools->runsOf(QStringLiteral("xdg-email")).size(), 1);
    const QImage first(QDir(m_tools->copies()).filePath(QStringLiteral("Photo 1.jpg")));
    const QImage second(QDir(m_tools->copies()).filePath(QStringLiteral("Photo 2.jpg")));
    // (16, 12) is the centre of a 32x24 entity. Strong red or green with little blue shows the
    // shared copies came from the entities and not from the blue files.
    QVERIFY(qRed(first.pixel(16, 12)) > 200 && qBlue(first.pixel(16, 12)) < 60);
    QVERIFY(qGreen(second.pixel(16, 12)) > 200 && qBlue(second.pixel(16, 12)) < 60);
}

// Six entries become three. The repeated viewer.desktop, Viewer Alias (same /bin/viewer command)
// and the system paint.desktop (same id, other path) are dropped, and the first of each is kept.
void TestShareMenu::openWithListsEachApplicationOnceAndOpensEveryPhoto()
{
    m_applications.forFile = {
        application(QStringLiteral("viewer.desktop"), QStringLiteral("/apps/viewer.desktop"),
                    QStringLiteral("Viewer"), QStringLiteral("/bin/viewer"), iconOfSizes({48, 24})),
        application(QStringLiteral("paint.desktop"), QStringLiteral("/apps/paint.desktop"),
                    QStringLiteral("Paint & Draw"), QStringLiteral("/bin/paint")),
        // The default comes again among the others.
        application(QStringLiteral("viewer.desktop"), QStringLiteral("/apps/viewer.desktop"),
                    QStringLiteral("Viewer"), QStringLiteral("/bin/viewer")),
        // Another entry running the same command.
        application(QStringLiteral("viewer-alias.desktop"),
                    QStringLiteral("/other/viewer-alias.desktop"), QStringLiteral("Viewer Alias"),
                    QStringLiteral("/bin/viewer")),
        // The same id in another folder (a user's copy over the system's).
        application(QStringLiteral("paint.desktop"), QStringLiteral("/system/paint.desktop"),
                    QStringLiteral("Paint (system)"), QStringLiteral("/usr/bin/paint")),
        application(QStringLiteral("gallery.desktop"), QStringLiteral("/apps/gallery.desktop"),
                    QStringLiteral("Gallery"), QStringLiteral("/bin/gallery")),
    };
    const QList<QUrl> urls = photos(3);
    const auto shareMenu = menu(urls, {colouredItem(Qt::red)});
    const QStringList texts = itemTexts(*shareMenu);
    QCOMPARE(texts.mid(texts.indexOf(QStringLiteral("Open With… (off)"))),
             (QStringList{"Open With… (off)", "Viewer", "Paint && Draw", "Gallery",
                          "Other Application…"}));

    QAction *viewer = itemTitled(*shareMenu, QStringLiteral("Viewer"));
    // The Viewer item carries its desktop path, its name, all three file URLs, and an icon reduced
    // from sizes 48 and 24 to a single 16x16.
    const QVariantMap data = viewer->data().toMap();
    QCOMPARE(data.value(QStringLiteral("path")).toString(), QStringLiteral("/apps/viewer.desktop"));
    QCOMPARE(data.value(QStringLiteral("name")).toString(), QStringLiteral("Viewer"));
    QCOMPARE(data.value(QStringLiteral("fileURLs")).toList().size(), 3);
    QCOMPARE(data.value(QStringLiteral("icon")).value<QIcon>().availableSizes(),
             QList<QSize>{QSize(16, 16)});

    // Only the first photo chose the applications; all three open.
    itemTitled(*shareMenu, QStringLiteral("Paint && Draw"))->trigger();
    QStringList paths;
    for (const QUrl &url : urls)
        paths << url.toLocalFile();
    QCOMPARE(m_applications.opened.size(), 1);
    QCOMPARE(m_applications.opened.first().first, paths);
    QCOMPARE(m_applications.opened.first().second, QStringLiteral("/apps/paint.desktop"));
}

// The chooser lists m_applications.all, and the window passed as the last argument becomes its
// parent.
void TestShareMenu::otherApplicationOpensEveryPhotoWithTheChosenOne()
{
    m_applications.all = {
        application(QStringLiteral("a.desktop"), QStringLiteral("/apps/a.desktop"),
                    QStringLiteral("Archive Manager"), QStringLiteral("/bin/a")),
        application(QStringLiteral("b.desktop"), QStringLiteral("/apps/b.desktop"),
                    QStringLiteral("Photo Book"), QStringLiteral("/bin/b")),
        application(QStringLiteral("c.desktop"), QStringLiteral("/apps/c.desktop"),
                    QStringLiteral("Terminal"), QStringLiteral("/bin/c")),
    };
    QWidget window;
    const QList<QUrl> urls = photos(2);
    auto shareMenu = ShareMenu::menuForItems(urls,
                                             {m_center, &m_distributed,
                                              m_root->filePath(QStringLiteral("Downloads")),
                                              m_sharing.get(), &m_applications},
                                             &window);
    shareMenu->layout();
    itemTitled(*shareMenu, QStringLiteral("Other Application…"))->trigger();
    // The chooser belongs to the window, not to the menu, which may go first.
    QPointer<ApplicationChooserDialog> chooser = window.findChild<ApplicationChooserDialog *>();
    QVERIFY(chooser);
    QVERIFY(chooser->parentWidget() == &window);
    // QPointer goes null if the dialog is deleted, so it still being set shows the dialog outlives
    // the menu.
    shareMenu.reset();
    QVERIFY(chooser);
    QCOMPARE(chooser->applicationList()->count(), 3);

    // Typing "photo" narrows the list to Photo Book. Return accepts it, the dialog goes away, and
    // both photos open with /apps/b.desktop.
    QTest::keyClicks(chooser->searchField(), QStringLiteral("photo"));
    QCOMPARE(chooser->chosenApplicationPath(), QStringLiteral("/apps/b.desktop"));
    QTest::keyClick(chooser->searchField(), Qt::Key_Return);
    QTRY_VERIFY(!chooser);
    QCOMPARE(m_applications.opened.size(), 1);
    QCOMPARE(m_applications.opened.first().first,
             (QStringList{urls[0].toLocalFile(), urls[1].toLocalFile()}));
    QCOMPARE(m_applications.opened.first().second, QStringLiteral("/apps/b.desktop"));
}

// In 64, 32, 24, 16, the largest side up to 32 is 32, which is scaled to a single 16x16. With only
// 48 and 128 nothing qualifies, so the icon keeps its sizes. An empty icon stays empty.
void TestShareMenu::smallIcons_data()
{
    QTest::addColumn<QList<int>>("sides");
    QTest::addColumn<QList<QSize>>("sizes");

    QTest::newRow("largest up to 32 becomes 16")
        << QList<int>{64, 32, 24, 16} << QList<QSize>{QSize(16, 16)};
    QTest::newRow("only large sizes stay as they are")
        << QList<int>{48, 128} << QList<QSize>{QSize(48, 48), QSize(128, 128)};
    QTest::newRow("no icon") << QList<int>{} << QList<QSize>{};
}

void TestShareMenu::smallIcons()
{
    QFETCH(QList<int>, sides);
    QFETCH(QList<QSize>, sizes);
    QIcon icon;
    for (const int side : sides) {
        QPixmap pixmap(side, side);
        // Only the 32 pixmap is red, so a red centre at 16x16 proves it was the source, rather
        // than the existing 16 or the 24.
        pixmap.fill(side == 32 ? Qt::red : Qt::gray);
        icon.addPixmap(pixmap);
    }
    const QIcon small = TYOpenWithAppMenu::smallIcon(icon);
    QCOMPARE(small.availableSizes(), sizes);
    if (sides.contains(32))
        QCOMPARE(small.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
}

// Creates the QApplication that menus, dialogs and pixmaps need.
QTEST_MAIN(TestShareMenu)
#include "tst_sharemenu.moc"
