/*
 * Checks small platform helpers with Qt Test: byte file names decoded to QString and encoded back
 * unchanged, parsing and lookup of quoted key-value string tables, finding the bundle folder
 * around an executable path, turning absolute paths into percent-encoded file URIs, copying a file
 * into a folder without replacing what is there, and lowering the priority of one thread. Each
 * data-driven slot pairs a _data function that adds named rows with a test that fetches one row
 * per run. The copy test builds its own source and destination inside a fresh QTemporaryDir for
 * each row, so rows share no files. The priority test does its work on a std::thread so the main
 * thread's niceness can be compared before and after.
 */
#include "platform/BundleLocations.h"
#include "platform/ExclusiveFileCopy.h"
#include "platform/FileNameCodec.h"
#include "platform/FileUri.h"
#include "platform/StringTable.h"
#include "platform/ThreadPriority.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QVersionNumber>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

using namespace platform;

// File names that are not UTF-8, string tables, bundle paths and the exclusive file copy.
class TestPlatformPieces : public QObject
{
    Q_OBJECT

private slots:
    void fileNamesRoundTrip_data();
    void fileNamesRoundTrip();
    void textThatIsNotAFileName();
    void stringTables();
    void bundlePaths_data();
    void bundlePaths();
    void fileUris_data();
    void fileUris();
    void exclusiveCopy_data();
    void exclusiveCopy();
    void workerPriorityIsLoweredForItsThreadAlone();
};

// The rows mix valid and invalid byte sequences, and every one must come back byte for byte, so
// the decoded text has to keep bytes that are not UTF-8 in a form encodeFileName can recover.
void TestPlatformPieces::fileNamesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII") << QByteArray("/photos/IMG_0001.JPG");
    QTest::newRow("UTF-8") << QByteArray("/photos/caf\xc3\xa9.jpg");
    QTest::newRow("Latin-1") << QByteArray("/photos/caf\xe9.jpg");
    QTest::newRow("cut UTF-8 sequence") << QByteArray("/photos/\xe2\x82.jpg");
    QTest::newRow("overlong slash") << QByteArray("/photos/\xc0\xaf.jpg");
    QTest::newRow("encoded surrogate") << QByteArray("/photos/\xed\xb2\x80.jpg");
    QTest::newRow("beyond Unicode") << QByteArray("/photos/\xf4\x90\x80\x80.jpg");
    // A name with no slash and no valid character at all, so the round trip cannot lean on ASCII
    // around the bad bytes.
    QTest::newRow("lone continuation bytes") << QByteArray("\x80\x81\xff");
}

void TestPlatformPieces::fileNamesRoundTrip()
{
    QFETCH(QByteArray, bytes);
    // Only the round trip is checked, not what the intermediate text looks like; any decoding that
    // encodeFileName can undo passes.
    const QString text = decodeFileName(bytes);
    QCOMPARE(encodeFileName(text), bytes);
}

void TestPlatformPieces::textThatIsNotAFileName()
{
    // Ordinary text encodes as UTF-8, and distinct invalid names stay distinct.
    QCOMPARE(encodeFileName(QString::fromUtf8("h\xc3\xa9")), QByteArray("h\xc3\xa9"));
    // Two names that differ only in an invalid byte must decode to different text, or two files
    // would show as one.
    QVERIFY(decodeFileName("a\xe9") != decodeFileName("a\xe8"));
    // An invalid name and a valid UTF-8 name must not collide either, since encodeFileName could
    // give back only one of the two byte strings.
    QVERIFY(decodeFileName("a\xe9") != decodeFileName("a\xc3\xa9"));
}

void TestPlatformPieces::stringTables()
{
    // The input holds a comment, an unquoted line and a last entry with no closing semicolon;
    // parse skips those lines rather than giving up on the whole text.
    const auto entries =
        StringTable::parse(QStringLiteral("/* a comment */\n"
                                          "\"plain\" = \"Plain text\";\n"
                                          "  \"quoted\"=\"Say \\\"hi\\\"\\nnow\" ;\n"
                                          "not an entry\n"
                                          "\"unterminated\" = \"x\"\n"));
    // Only the two well-formed entries survive.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.value(QStringLiteral("plain")), QStringLiteral("Plain text"));
    // The escapes in the value become a literal quote and a newline.
    QCOMPARE(entries.value(QStringLiteral("quoted")), QStringLiteral("Say \"hi\"\nnow"));
    // The placeholder in the looked-up text is returned as is, left for the caller to fill.
    QCOMPARE(StringTable::text(QStringLiteral("UI"), QStringLiteral("kAddedEntities")),
             QStringLiteral("%1 new photos"));
    // A key missing from an existing table gives the caller's fallback.
    QCOMPARE(StringTable::text(QStringLiteral("UI"), QStringLiteral("no such key"),
                               QStringLiteral("fallback")),
             QStringLiteral("fallback"));
    // A table that does not exist, with no fallback given, gives an empty QString.
    QCOMPARE(StringTable::text(QStringLiteral("NoSuchTable"), QStringLiteral("x")), QString());
}

// The bundle is the .app folder that holds Contents/MacOS/<executable>; the nested row expects the
// innermost such folder, not the outer one.
void TestPlatformPieces::bundlePaths_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("bundle");
    QTest::newRow("browser") << "/opt/Glimmerfold.app/Contents/MacOS/Glimmerfold"
                             << "/opt/Glimmerfold.app";
    QTest::newRow("nested agent")
        << "/opt/Glimmerfold.app/Contents/Library/LaunchServices/Freshframes.app/Contents/MacOS/Freshframes"
        << "/opt/Glimmerfold.app/Contents/Library/LaunchServices/Freshframes.app";
    // A path without that layout gives an empty string, as does one too short to hold it.
    QTest::newRow("not in a bundle") << "/usr/bin/glimmerfold"
                                     << "";
    QTest::newRow("too shallow") << "/Glimmerfold"
                                 << "";
}

void TestPlatformPieces::bundlePaths()
{
    QFETCH(QString, executable);
    QFETCH(QString, bundle);
    QCOMPARE(BundleLocations::bundlePathForExecutable(executable), bundle);
}

// The expected URIs keep the characters a URI path allows unescaped and percent-encode every other
// byte as two upper-case hex digits.
void TestPlatformPieces::fileUris_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("uri");
    QTest::newRow("plain") << QByteArray("/tmp/IMG_0001.JPG")
                           << QByteArray("file:///tmp/IMG_0001.JPG");
    QTest::newRow("space") << QByteArray("/tmp/a b.jpg") << QByteArray("file:///tmp/a%20b.jpg");
    QTest::newRow("UTF-8 bytes") << QByteArray("/tmp/\xc3\xbc.jpg")
                                 << QByteArray("file:///tmp/%C3%BC.jpg");
    QTest::newRow("kept punctuation")
        << QByteArray("/p/!$&'()*+,-.:=@_~") << QByteArray("file:///p/!$&'()*+,-.:=@_~");
    QTest::newRow("escaped punctuation")
        << QByteArray("/p/#?%[]") << QByteArray("file:///p/%23%3F%25%5B%5D");
    // A byte that is not UTF-8 is escaped as that one byte, which works only because
    // decodeFileName keeps it recoverable.
    QTest::newRow("byte that is not UTF-8")
        << QByteArray("/tmp/\xff.jpg") << QByteArray("file:///tmp/%FF.jpg");
    // A relative or empty path yields no encoded URI at all.
    QTest::newRow("relative path") << QByteArray("tmp/a.jpg") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestPlatformPieces::fileUris()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, uri);
    // The path goes through decodeFileName first, so the row with the invalid byte feeds the
    // encoder the same text a real file name would.
    const QString text = platform::decodeFileName(path);
    QCOMPARE(platform::FileUri::encodedUriForPath(text), uri);
    // The QUrl is valid exactly when an encoded URI exists, and where it does both forms must
    // agree byte for byte.
    QCOMPARE(platform::FileUri::urlForPath(text).isValid(), !uri.isEmpty());
    if (!uri.isEmpty())
        QCOMPARE(platform::FileUri::urlForPath(text).toEncoded(), uri);
}

// The expected status is stored and compared as int.
void TestPlatformPieces::exclusiveCopy_data()
{
    QTest::addColumn<QString>("destinationSetup");
    QTest::addColumn<QString>("sourceSetup");
    QTest::addColumn<int>("status");
    // Destinations: free, an existing file, a dangling link, a missing folder.
    // Sources: a photo, a folder (opens, then fails to read: the copy breaks off part way).
    QTest::newRow("free name") << "free"
                               << "photo" << int(ExclusiveFileCopy::Status::Copied);
    QTest::newRow("file already there")
        << "file"
        << "photo" << int(ExclusiveFileCopy::Status::DestinationExists);
    // A symlink whose target does not exist still counts as an existing destination; the check
    // further down makes sure nothing was created through it.
    QTest::newRow("dangling link there")
        << "link"
        << "photo" << int(ExclusiveFileCopy::Status::DestinationExists);
    // Only the folder handed to the copy changes; the destination path still points inside
    // Downloads, and the test checks nothing appears there.
    QTest::newRow("missing folder") << "nofolder"
                                    << "photo" << int(ExclusiveFileCopy::Status::Failed);
    // The destination is created before the read fails, so this row checks that the partial file
    // is removed again.
    QTest::newRow("read fails part way") << "free"
                                         << "folder" << int(ExclusiveFileCopy::Status::Failed);
}

void TestPlatformPieces::exclusiveCopy()
{
    QFETCH(QString, destinationSetup);
    QFETCH(QString, sourceSetup);
    QFETCH(int, status);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Larger than one copy chunk, with every byte value.
    QByteArray photo;
    // 3 MiB plus 17 bytes; since 7 and 256 share no factor, i * 7 % 256 reaches every value, e.g.
    // i = 37 gives 259 % 256 = 3.
    for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i)
        photo.append(char(i * 7 % 256));
    QString source = dir.filePath(QStringLiteral("IMG_0001.JPG"));
    if (sourceSetup == QLatin1String("folder")) {
        // The source name is taken by a folder instead of a file.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("IMG_0001.JPG")));
    } else {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(photo);
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Downloads")));
    QString folder = dir.filePath(QStringLiteral("Downloads"));
    const QString destination = QDir(folder).filePath(QStringLiteral("IMG_0001.JPG"));
    const QString linkTarget = dir.filePath(QStringLiteral("elsewhere.jpg"));
    if (destinationSetup == QLatin1String("file")) {
        QFile existing(destination);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("mine");
    } else if (destinationSetup == QLatin1String("link")) {
        QVERIFY(QFile::link(linkTarget, destination));
    } else if (destinationSetup == QLatin1String("nofolder")) {
        // The destination variable keeps its Downloads path, so the final branch checks that the
        // place a copy would normally land stays empty.
        folder = dir.filePath(QStringLiteral("Missing"));
    }

    const ExclusiveFileCopy::Result result = ExclusiveFileCopy::copyIntoFolder(source, folder);
    QCOMPARE(int(result.status), status);
    QCOMPARE(result.succeeded(), status == int(ExclusiveFileCopy::Status::Copied));
    // errorText is empty exactly when the copy succeeded.
    QCOMPARE(result.errorText.isEmpty(), result.succeeded());
    // destinationPath is reported even on failure, built from the folder passed in and the
    // source's file name.
    QCOMPARE(result.destinationPath, QDir(folder).filePath(QStringLiteral("IMG_0001.JPG")));

    QFile copied(destination);
    if (destinationSetup == QLatin1String("file")) {
        QVERIFY(copied.open(QIODevice::ReadOnly));
        // The file that was already there keeps its own contents.
        QCOMPARE(copied.readAll(), QByteArray("mine"));
    } else if (destinationSetup == QLatin1String("link")) {
        // Nothing was written through the link to its target.
        QVERIFY(!QFile::exists(linkTarget));
    } else if (result.succeeded()) {
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), photo);
    } else {
        QVERIFY2(!QFileInfo::exists(destination), "a failed copy leaves nothing behind");
    }
}

namespace {

// The calling thread's time slice as the kernel shows it, or 0 where it does not.
qint64 schedulerSliceNs()
{
    // /proc/thread-self names the calling thread, so the value belongs to whichever thread calls
    // this.
    QFile file(QStringLiteral("/proc/thread-self/sched"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The value follows the first colon on the line; toLongLong gives 0 when it is not a
        // number, which callers treat as no value.
        if (line.startsWith("se.slice "))
            return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return 0;
}

bool kernelAtLeast(int major, int minor)
{
    // QVersionNumber::fromString keeps only the leading numeric parts, so any suffix on the kernel
    // version is ignored.
    const QVersionNumber running = QVersionNumber::fromString(QSysInfo::kernelVersion());
    return running >= QVersionNumber(major, minor);
}

} // namespace

void TestPlatformPieces::workerPriorityIsLoweredForItsThreadAlone()
{
    // On Linux getpriority with PRIO_PROCESS and a thread id reads that one thread's niceness,
    // which lets the test tell the worker from the main thread.
    const auto niceness = [] { return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid))); };
    const int before = niceness();
    int worker = before;
    int again = before;
    qint64 workerSlice = 0;
    // The captured values are written only inside the worker and read only after join, so no
    // locking is needed.
    std::thread thread([&] {
        platform::lowerCurrentThreadPriority();
        worker = niceness();
        workerSlice = schedulerSliceNs();
        platform::lowerCurrentThreadPriority(); // a second call lowers once more, to the floor
        again = niceness();
    });
    thread.join();
    // Each call adds 5 to the niceness, capped at 19: from 0 the worker reaches 5 and then 10;
    // from 12 it would reach 17 and then 19.
    QCOMPARE(worker, std::min(19, before + 5));
    QCOMPARE(again, std::min(19, before + 10));
    QCOMPARE(niceness(), before); // the calling thread is left alone
    // Kernels from 6.12 on keep a slice per thread, and show it where they were built to.
    if (kernelAtLeast(6, 12) && workerSlice != 0) {
        // The slice was read after the first lowering; it must be 100,000,000 ns and the main
        // thread's must be smaller.
        QCOMPARE(workerSlice, qint64(100'000'000));
        QVERIFY(schedulerSliceNs() < workerSlice);
    }
}

QTEST_GUILESS_MAIN(TestPlatformPieces)
#include "tst_platformpieces.moc"
