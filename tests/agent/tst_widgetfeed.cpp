#include "../photolibrary/RecordingDelegate.h"
#include "common/PhotoFactory.h"
#include "common/TestDatabase.h"

#include "photolibrary/GFCopyPhotostreamEntitiesHelper.h"
#include "photolibrary/PSPhotostreamAccess.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using namespace photolibrary;

namespace {

// A library over `count` photos, dated a day apart, loaded into memory.
struct LoadedLibrary
{
    // Photo i is dated one day later than photo i - 1, so a higher index means a newer photo;
    // index `unreadable` is written as 2048 bytes of 'x' instead of a JPEG.
    explicit LoadedLibrary(int count, int unreadable = -1)
        : folder(root.filePath(QStringLiteral("sub/")))
        , library({folder, db.path()})
    {
        for (int i = 0; i < count; ++i) {
            QDir(folder).mkpath(QStringLiteral("a%1").arg(i));
            const QString path = QDir(folder).filePath(QStringLiteral("a%1/IMG_%1.JPG").arg(i));
            PhotoFactory::Exif exif;
            exif.dateTimeDigitized =
                PhotoFactory::exifDate(QDateTime(QDate(2016, 1, 1), QTime(9, 0)).addDays(i));
            if (i == unreadable)
                PhotoFactory::writeBytes(
                    path, QByteArray(2048, 'x')); // undated, so it counts as the newest
            else
                PhotoFactory::writeJpeg(path, QSize(300, 200), exif);
        }
        // The delegate has to be set before scan so that scanDidFinish is recorded; takeUntil
        // waits for that event, so the library is fully loaded before the constructor returns.
        library.setDelegate(&delegate);
        library.scan();
        delegate.takeUntil(QStringLiteral("scanDidFinish"));
    }
    // Members are built in the order they are declared: `root` before `folder`, which is taken
    // from it, and `db` before `library`, which uses db.path().
    QTemporaryDir root;
    QString folder;
    TestDatabase db;
    RecordingDelegate delegate;
    PSPhotostreamAccess library;
};

// Sorts by the number before '@' because a plain string sort would put "10@..." before "2@...".
QStringList feedFiles(const QString &folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files);
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        return a.section(QLatin1Char('@'), 0, 0).toInt() <
               b.section(QLatin1Char('@'), 0, 0).toInt();
    });
    return files;
}

} // namespace

class TestWidgetFeed : public QObject
{
    Q_OBJECT

private slots:
    void newestSixteenOfThirty();
    void shorterSetReplacesOlderFiles();
    void noPhotosLeavesAnEmptyFolder();
    void unreadablePhotoLeavesItsPositionEmpty();
};

void TestWidgetFeed::newestSixteenOfThirty()
{
    LoadedLibrary photos(30);
    QTemporaryDir feed;
    GFCopyPhotostreamEntitiesHelper writer(photos.library,
                                           feed.filePath(QStringLiteral("Entities")));
    // From 30 photos, positions 0 to 15 map to IMG_29 down to IMG_14.
    writer.copyLastEntityFilesToSandbox(16).waitForFinished();
    QStringList expected;
    for (int position = 0; position < 16; ++position)
        expected
            << QStringLiteral("%1@IMG_%2.JPG").arg(position).arg(29 - position); // 0 is the newest
    QCOMPARE(feedFiles(writer.feedFolder()), expected);
    QImageReader thumbnail(QDir(writer.feedFolder()).filePath(expected.first()));
    QCOMPARE(thumbnail.format(), QByteArray("jpeg"));
    // The 300×200 source comes back here as a 150×100 JPEG thumbnail.
    QCOMPARE(thumbnail.size(), QSize(150, 100));
}

void TestWidgetFeed::shorterSetReplacesOlderFiles()
{
    QTemporaryDir feed;
    const QString folder = feed.filePath(QStringLiteral("Entities"));
    {
        LoadedLibrary many(8);
        GFCopyPhotostreamEntitiesHelper(many.library, folder)
            .copyLastEntityFilesToSandbox(16)
            .waitForFinished();
        QCOMPARE(feedFiles(folder).size(), 8);
    }
    LoadedLibrary few(5);
    GFCopyPhotostreamEntitiesHelper(few.library, folder)
        .copyLastEntityFilesToSandbox(16)
        .waitForFinished();
    QCOMPARE(feedFiles(folder).size(), 5);
    // Only five files are left, so files from positions 5 to 7 of the earlier run are gone, and
    // position 4 holds the oldest photo.
    QCOMPARE(feedFiles(folder).last(), QStringLiteral("4@IMG_0.JPG"));
}

void TestWidgetFeed::noPhotosLeavesAnEmptyFolder()
{
    LoadedLibrary none(0);
    QTemporaryDir feed;
    const QString folder = feed.filePath(QStringLiteral("Entities"));
    QDir().mkpath(folder);
    // A stale file from an earlier run has to disappear, while the folder itself stays.
    PhotoFactory::writeBytes(folder + QStringLiteral("/0@old.JPG"), "old");
    GFCopyPhotostreamEntitiesHelper(none.library, folder)
        .copyLastEntityFilesToSandbox(16)
        .waitForFinished();
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(feedFiles(folder), QStringList());
}

void TestWidgetFeed::unreadablePhotoLeavesItsPositionEmpty()
{
    // The undated IMG_1 takes position 0 and leaves it empty, so IMG_2 sits at 1 and IMG_0 at 2.
    LoadedLibrary photos(3, 1); // IMG_1 is no image at all
    QTemporaryDir feed;
    GFCopyPhotostreamEntitiesHelper writer(photos.library,
                                           feed.filePath(QStringLiteral("Entities")));
    writer.copyLastEntityFilesToSandbox(16).waitForFinished();
    QCOMPARE(feedFiles(writer.feedFolder()),
             (QStringList{QStringLiteral("1@IMG_2.JPG"), QStringLiteral("2@IMG_0.JPG")}));
}

QTEST_MAIN(TestWidgetFeed)
#include "tst_widgetfeed.moc"
