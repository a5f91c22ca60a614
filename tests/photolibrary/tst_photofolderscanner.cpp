#include "common/PhotoFactory.h"

#include "photolibrary/PhotoFolderScanner.h"
#include "platform/FileNameCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace photolibrary;

namespace {

void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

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
    const auto result = PhotoFolderScanner::collect(root.path() + QLatin1Char('/'),
                                                    [&](qint64 n) { progress << n; });
    QCOMPARE(relative(root.path(), result.paths),
             (QStringList{QStringLiteral("A/IMG_1.JPG"), QStringLiteral("B/IMG_2.png")}));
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
    dir.mkpath(QStringLiteral("asset/folder.jpg"));
    touch(root.filePath(QStringLiteral("asset/good.jpg")));
    QCOMPARE(mkfifo(QFile::encodeName(root.filePath(QStringLiteral("asset/pipe.jpg"))).constData(),
                    0644),
             0);
    QVERIFY(QFile::link(root.filePath(QStringLiteral("asset/missing")),
                        root.filePath(QStringLiteral("asset/dangling.jpg"))));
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
    QFile raw;
    const int fd = ::open(latin1.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);

    const auto result = PhotoFolderScanner::collect(root.path());
    QCOMPARE(result.paths.size(), names.size() + 1);
    QSet<QByteArray> onDisk;
    for (const QString &path : result.paths) {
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

QTEST_GUILESS_MAIN(TestPhotoFolderScanner)
#include "tst_photofolderscanner.moc"
