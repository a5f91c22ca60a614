/*
 * Builds folder trees in temporary directories and checks which files PhotoFolderScanner::collect
 * returns under two rules. A plain path is searched exactly one folder down, while
 * PhotoFolder::chosen walks the tree eight levels deep. Both keep only non-hidden .jpg, .JPG, .png
 * and .PNG files, follow no links, and list the entries they skip and the folders too deep to
 * enter, calling the progress callback once per photo. The last tests check how
 * PhotoFolder::fromPreferences picks between a chosen folder and the standard one from a settings
 * file.
 */
#include "common/PhotoFactory.h"
#include "common/RawNamedFile.h"

#include "photolibrary/PhotoFolderScanner.h"
#include "platform/FileNameCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace photolibrary;

namespace {

// Writes one byte so the file exists. A failed open is recorded as a failure of the running test.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Sorted so comparisons ignore the order collect returns paths in.
QStringList relative(const QString &root, const QStringList &paths)
{
    QStringList result;
    for (const QString &path : paths)
        result << QDir(root).relativeFilePath(path);
    result.sort();
    return result;
}

} // namespace

class TestPhotoFolderScanner : public QObject
{
    Q_OBJECT

private slots:
    void collectsPhotosOneLevelDown();
    void nameEndings_data();
    void nameEndings();
    void entriesThatAreNotPhotosAreSkipped();
    void awkwardNamesAreCollected();
    void missingFolderIsReported();
    void chosenFolderIsWalkedToItsDepth();
    void chosenFolderNeverFollowsLinks();
    void preferenceNamesTheFolder_data();
    void preferenceNamesTheFolder();
};

void TestPhotoFolderScanner::collectsPhotosOneLevelDown()
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("A"));
    QDir(root.path()).mkpath(QStringLiteral("B/deeper"));
    touch(root.filePath(QStringLiteral("A/IMG_1.JPG")));
    touch(root.filePath(QStringLiteral("A/notes.txt")));
    touch(root.filePath(QStringLiteral("B/IMG_2.png")));
    touch(root.filePath(QStringLiteral("B/.hidden.jpg")));
    touch(root.filePath(QStringLiteral("B/deeper/IMG_3.jpg"))); // two levels down: not visited
    touch(root.filePath(QStringLiteral("top.jpg")));            // in the folder itself: not visited
    QDir(root.path()).mkpath(QStringLiteral(".hiddenfolder"));
    touch(root.filePath(QStringLiteral(".hiddenfolder/IMG_4.jpg")));

    QList<qint64> progress;
    // The trailing slash checks that joining sub-folder names leaves no doubled slash in any path.
    const auto result = PhotoFolderScanner::collect(root.path() + QLatin1Char('/'),
                                                    [&](qint64 n) { progress << n; });
    QCOMPARE(relative(root.path(), result.paths),
             (QStringList{QStringLiteral("A/IMG_1.JPG"), QStringLiteral("B/IMG_2.png")}));
    // One report per photo collected, with the count so far.
    QCOMPARE(progress, (QList<qint64>{1, 2}));
    QVERIFY(!result.folderError);
    QVERIFY(!result.paths.first().contains(QStringLiteral("//")));
}

void TestPhotoFolderScanner::nameEndings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("collected");
    QTest::newRow("JPG") << "a.JPG" << true;
    QTest::newRow("jpg") << "a.jpg" << true;
    QTest::newRow("PNG") << "a.PNG" << true;
    QTest::newRow("png") << "a.png" << true;
    // Only all-lower or all-upper endings match, and only jpg and png.
    QTest::newRow("mixed case") << "a.Jpg" << false;
    QTest::newRow("jpeg") << "a.jpeg" << false;
    QTest::newRow("heic") << "a.HEIC" << false;
    QTest::newRow("no name before the ending") << ".jpg" << false; // a hidden file
}

void TestPhotoFolderScanner::nameEndings()
{
    QFETCH(QString, name);
    QFETCH(bool, collected);
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("asset"));
    touch(root.filePath(QStringLiteral("asset/") + name));
    QCOMPARE(PhotoFolderScanner::collect(root.path()).paths.size(), collected ? 1 : 0);
}

void TestPhotoFolderScanner::entriesThatAreNotPhotosAreSkipped()
{
    QTemporaryDir root;
    QTemporaryDir elsewhere;
    QDir dir(root.path());
    // A folder whose name ends in .jpg, so the name alone cannot decide.
    dir.mkpath(QStringLiteral("asset/folder.jpg"));
    touch(root.filePath(QStringLiteral("asset/good.jpg")));
    QCOMPARE(mkfifo(QFile::encodeName(root.filePath(QStringLiteral("asset/pipe.jpg"))).constData(),
                    0644),
             0);
    QVERIFY(QFile::link(root.filePath(QStringLiteral("asset/missing")),
                        root.filePath(QStringLiteral("asset/dangling.jpg"))));
    // A link to a device file that looks like a photo by its name.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"),
                        root.filePath(QStringLiteral("asset/device.jpg"))));
    touch(root.filePath(QStringLiteral("not-a-folder"))); // a file where a sub-folder is expected
    QVERIFY(QFile::link(root.path(),
                        root.filePath(QStringLiteral("loop")))); // a link back up: not followed
    dir.mkpath(QStringLiteral("linked-target"));
    touch(elsewhere.filePath(QStringLiteral("outside.jpg")));
    QVERIFY(QFile::link(elsewhere.path(), root.filePath(QStringLiteral("linked"))));

    const auto result = PhotoFolderScanner::collect(root.path());
    QCOMPARE(relative(root.path(), result.paths), QStringList{QStringLiteral("asset/good.jpg")});
    // Four entries are reported as skipped, each with its kind, as the pipe's line shows. The
    // links named loop and linked add no photos.
    QCOMPARE(result.skipped.size(), 4);
    QVERIFY(
        result.skipped.join(QLatin1Char('\n')).contains(QStringLiteral("pipe.jpg: a named pipe")));
}

void TestPhotoFolderScanner::awkwardNamesAreCollected()
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("asset"));
    const QStringList names{QStringLiteral("it's.jpg"), QStringLiteral("say \"cheese\".jpg"),
                            QStringLiteral("line\nbreak.jpg"), QStringLiteral("100%.jpg"),
                            QString::fromUtf8("caf\xc3\xa9.jpg")};
    for (const QString &name : names)
        touch(root.filePath(QStringLiteral("asset/") + name));
    // A name that is not UTF-8 at all.
    const QByteArray latin1 =
        QFile::encodeName(root.filePath(QStringLiteral("asset/"))) + QByteArray("caf\xe9.jpg");
    // Creates the file under its raw byte name.
    const RawNamedFile raw(latin1);
    QVERIFY(raw.ok());

    const auto result = PhotoFolderScanner::collect(root.path());
    // Five named files plus the raw-named one: six.
    QCOMPARE(result.paths.size(), names.size() + 1);
    QSet<QByteArray> onDisk;
    for (const QString &path : result.paths) {
        // Encoding each returned path back to native bytes must give a name stat can find, and,
        // for the raw-named file, the very bytes it was created with.
        const QByteArray native = platform::encodeFileName(path);
        struct stat info
        {
        };
        QVERIFY2(stat(native.constData(), &info) == 0,
                 native.constData()); // every path opens its file
        onDisk.insert(native);
    }
    QVERIFY(onDisk.contains(latin1));
}

void TestPhotoFolderScanner::missingFolderIsReported()
{
    const auto result = PhotoFolderScanner::collect(QStringLiteral("/nonexistent/folder/"));
    QVERIFY(result.folderError);
    QVERIFY(result.paths.isEmpty());
}

void TestPhotoFolderScanner::chosenFolderIsWalkedToItsDepth()
{
    QTemporaryDir root;
    QDir dir(root.path());
    QStringList expected{QStringLiteral("top.jpg"), QStringLiteral("2016/a.JPG"),
                         QStringLiteral("2016/03/b.png"), QStringLiteral("2016/03/01/c.jpg")};
    // Eight folders down is the deepest level; a ninth is not listed.
    const QString eight = QStringLiteral("1/2/3/4/5/6/7/8");
    // 1/2/…/8 is eight folders below the root. Its sub-folder 9 is reported in tooDeep by its
    // path, and the photo inside it is left out.
    expected << eight + QStringLiteral("/deep.jpg");
    dir.mkpath(eight + QStringLiteral("/9"));
    dir.mkpath(QStringLiteral("2016/03/01"));
    // Hidden folders at any level are passed over with everything below them.
    dir.mkpath(QStringLiteral(".thumbnails/2016"));
    dir.mkpath(QStringLiteral("2016/.trash"));
    for (const QString &path : expected)
        touch(root.filePath(path));
    touch(root.filePath(eight + QStringLiteral("/9/too-deep.jpg")));
    touch(root.filePath(QStringLiteral(".thumbnails/2016/t.jpg")));
    touch(root.filePath(QStringLiteral("2016/.trash/gone.jpg")));
    touch(root.filePath(QStringLiteral("2016/03/.hidden.jpg")));
    touch(root.filePath(QStringLiteral("2016/notes.txt")));

    QList<qint64> progress;
    const auto result = PhotoFolderScanner::collect(PhotoFolder::chosen(root.path()),
                                                    [&](qint64 n) { progress << n; });
    expected.sort();
    QCOMPARE(relative(root.path(), result.paths), expected);
    // Five photos, five progress reports.
    QCOMPARE(progress.size(), expected.size());
    // Only the first folder past the limit is listed, not the folders inside it.
    QCOMPARE(result.tooDeep, QStringList{root.filePath(eight + QStringLiteral("/9"))});
    QVERIFY(!result.folderError);
    for (const QString &path : result.paths)
        QVERIFY2(!path.contains(QStringLiteral("//")), qPrintable(path));

    // The phone's cache keeps its own rule over the same tree: one level down only.
    QCOMPARE(relative(root.path(), PhotoFolderScanner::collect(root.path()).paths),
             QStringList{QStringLiteral("2016/a.JPG")});
}

void TestPhotoFolderScanner::chosenFolderNeverFollowsLinks()
{
    QTemporaryDir root;
    QTemporaryDir elsewhere;
    QDir(root.path()).mkpath(QStringLiteral("a/b"));
    touch(root.filePath(QStringLiteral("a/b/real.jpg")));
    touch(elsewhere.filePath(QStringLiteral("outside.jpg")));
    // Links back up the tree (a loop), to a folder outside it, and to a photo: none is followed,
    // so the walk ends and collects each photo once.
    QVERIFY(QFile::link(root.path(), root.filePath(QStringLiteral("a/b/up"))));
    QVERIFY(
        QFile::link(root.filePath(QStringLiteral("a")), root.filePath(QStringLiteral("a/b/loop"))));
    QVERIFY(QFile::link(elsewhere.path(), root.filePath(QStringLiteral("a/outside"))));
    QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("outside.jpg")),
                        root.filePath(QStringLiteral("a/linked.jpg"))));
    QCOMPARE(mkfifo(QFile::encodeName(root.filePath(QStringLiteral("pipe.jpg"))).constData(), 0644),
             0);

    // The links up, loop and outside are not counted among the skipped entries, so only two are.
    const auto result = PhotoFolderScanner::collect(PhotoFolder::chosen(root.path()));
    QCOMPARE(relative(root.path(), result.paths), QStringList{QStringLiteral("a/b/real.jpg")});
    QCOMPARE(result.skipped.size(), 2); // the linked photo and the pipe
}

void TestPhotoFolderScanner::preferenceNamesTheFolder_data()
{
    QTest::addColumn<QByteArray>("preferences");
    QTest::addColumn<QString>("path"); // empty: the phone's cache
    // With no file written, fromPreferences must fall back to the standard folder.
    QTest::newRow("no file") << QByteArray() << QString();
    QTest::newRow("not set") << QByteArray("[General]\nPreviewSize=2\n") << QString();
    QTest::newRow("empty") << QByteArray("[General]\nPhotoFolder=\n") << QString();
    // A relative path is ignored like an unset one.
    QTest::newRow("relative") << QByteArray("[General]\nPhotoFolder=Pictures\n") << QString();
    // The trailing slash of a chosen folder is dropped.
    QTest::newRow("chosen") << QByteArray("[General]\nPhotoFolder=/media/camera/DCIM/\n")
                            << QStringLiteral("/media/camera/DCIM");
    QTest::newRow("spaces and non-ASCII")
        << QByteArray("[General]\nPhotoFolder=/home/a/Caf\xc3\xa9 Photos\n")
        << QString::fromUtf8("/home/a/Caf\xc3\xa9 Photos");
}

void TestPhotoFolderScanner::preferenceNamesTheFolder()
{
    QFETCH(QByteArray, preferences);
    QFETCH(QString, path);
    QTemporaryDir config;
    const QString file = config.filePath(QStringLiteral("me.tessaly.glimmerfold.conf"));
    // An empty preferences row leaves the file unwritten, which tests a missing file.
    if (!preferences.isEmpty())
        QVERIFY(PhotoFactory::writeBytes(file, preferences));
    const PhotoFolder folder = PhotoFolder::fromPreferences(file);
    if (path.isEmpty()) {
        // The standard folder keeps its trailing slash and the one-level rule.
        QCOMPARE(folder, PhotoFolder::standard());
        QVERIFY(folder.path.endsWith(
            QStringLiteral("/Library/Application Support/iLifeAssetManagement/assets/sub/")));
        QCOMPARE(folder.deepestLevel(), 1);
    } else {
        QCOMPARE(folder.path, path);
        // A chosen folder is walked as a tree, eight levels deep.
        QCOMPARE(folder.layout, PhotoFolder::Layout::Tree);
        QCOMPARE(folder.deepestLevel(), 8);
    }
}

QTEST_GUILESS_MAIN(TestPhotoFolderScanner)
#include "tst_photofolderscanner.moc"
