/*
 * Tests the thumbnail pipeline with Qt Test: a ThumbnailProducer that decodes photos and writes
 * them into a FreedesktopThumbnailStore, the in-memory ThumbnailCache, and the threaded
 * ThumbnailLoader that runs a producer function over a wanted list and reports through signals.
 * init gives every test fresh temporary photo and store folders. The producer() and store()
 * helpers build new objects over the same store folder, so a later call sees an earlier one's work
 * only through the files on disk. Loader tests replace the producer with lambdas that block on
 * semaphores, so the test can change the wanted list while a worker is known to be busy and then
 * check order, counts and signal arguments.
 */
#include "browser/thumbnails/FreedesktopThumbnailStore.h"
#include "browser/thumbnails/ThumbnailCache.h"
#include "browser/thumbnails/ThumbnailLoader.h"
#include "browser/thumbnails/ThumbnailProducer.h"
#include "common/PhotoFactory.h"
#include "common/RawNamedFile.h"
#include "platform/FileNameCodec.h"
#include "platform/FileUri.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

using namespace browser;
using SizeClass = FreedesktopThumbnailStore::SizeClass;

// Registers SizeClass with the meta-type system so it can be a QTest data column
// (addColumn<SizeClass>) and be read back with QFETCH.
Q_DECLARE_METATYPE(browser::FreedesktopThumbnailStore::SizeClass)

namespace {

// Sets both the access and the modification time of path to the given seconds since the epoch, and
// returns false when utime fails. The name goes through platform::encodeFileName so a path that is
// not valid UTF-8 reaches the system call with its own bytes.
bool setModificationTime(const QString &path, qint64 seconds)
{
    // utimbuf holds the access time, then the modification time; both get the same value.
    utimbuf times{seconds, seconds};
    return ::utime(platform::encodeFileName(path).constData(), &times) == 0;
}

// Lower-case hex MD5 digest; the store names each thumbnail file by this digest of the photo's
// encoded file URI, as madeThumbnailIsStoredForOthers checks.
QString md5(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

} // namespace

// One Qt Test case: each private slot runs as a test function, and each slot ending in _data
// supplies the rows for the slot of the same name without that suffix.
class TestThumbnails : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after every test function, and once per row of a
    // data-driven one, so no test sees another's photos or stored thumbnails.
    void init();
    void cleanup();

    void folderFollowsTheCacheVariable_data();
    void folderFollowsTheCacheVariable();
    void sizeClasses_data();
    void sizeClasses();

    void madeThumbnailIsStoredForOthers();
    void storedThumbnailIsUsedInsteadOfDecoding();
    void staleOrForeignThumbnailsAreIgnored_data();
    void staleOrForeignThumbnailsAreIgnored();
    void largerClassServesASmallerRequest();
    void badFilesGiveNoThumbnailAndStoreNothing_data();
    void badFilesGiveNoThumbnailAndStoreNothing();
    void orientationIsHonoured();
    void fileNameThatIsNotUtf8();
    void thumbnailsOfTheStoreItselfAreNotStored();

    void memoryCacheStaysWithinItsBudget();
    void memoryCacheKnowsClassesAndFailures();

    void loaderDropsWhatIsNoLongerWanted();
    void loaderReportsUndecodableFiles();
    void loaderDestroyedWhileWorking();

    void embeddedPreviewFirst_data();
    void embeddedPreviewFirst();
    void loaderShowsEveryStandInBeforeDecoding();
    void standInNeverReplacesAThumbnail();
    void askingAgainKeepsTheSharpStagesOfUndeliveredStandIns();
    void aHangingFirstPictureHoldsBackNoDecoding();

private:
    // Writes a JPEG of the given size into the photo folder and returns its path; on a failed
    // write it returns an empty string, and the test then fails at its first check on the result.
    QString photo(const QString &name, const QSize &size = QSize(640, 480));
    // Builds a new producer whose store is rooted in the temporary store folder, so tests never
    // touch the user's real thumbnail cache.
    ThumbnailProducer producer() const
    {
        return ThumbnailProducer(FreedesktopThumbnailStore(m_store->path()));
    }
    FreedesktopThumbnailStore store() const { return FreedesktopThumbnailStore(m_store->path()); }

    // Held by unique_ptr so cleanup can delete each QTemporaryDir, which also removes the folder
    // and everything in it.
    std::unique_ptr<QTemporaryDir> m_photos;
    std::unique_ptr<QTemporaryDir> m_store;
};

void TestThumbnails::init()
{
    m_photos = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<QTemporaryDir>();
    QVERIFY(m_photos->isValid() && m_store->isValid());
}

void TestThumbnails::cleanup()
{
    m_photos.reset();
    m_store.reset();
}

QString TestThumbnails::photo(const QString &name, const QSize &size)
{
    const QString path = m_photos->filePath(name);
    if (!PhotoFactory::writeJpeg(path, size))
        return {};
    return path;
}

// Rows follow the XDG rule the store is checked against: an absolute XDG_CACHE_HOME gets
// "/thumbnails" appended, while a relative value or an unset variable falls back to
// $HOME/.cache/thumbnails.
void TestThumbnails::folderFollowsTheCacheVariable_data()
{
    QTest::addColumn<QByteArray>("cacheHome");
    QTest::addColumn<QString>("expected");
    QTest::newRow("absolute") << QByteArray("/var/cache-of-me")
                              << QStringLiteral("/var/cache-of-me/thumbnails");
    QTest::newRow("relative is ignored")
        << QByteArray("cache") << QStringLiteral("/home/me/.cache/thumbnails");
    QTest::newRow("unset") << QByteArray() << QStringLiteral("/home/me/.cache/thumbnails");
}

void TestThumbnails::folderFollowsTheCacheVariable()
{
    QFETCH(QByteArray, cacheHome);
    QFETCH(QString, expected);
    // Both variables are saved, and separately whether XDG_CACHE_HOME was set at all, so it can be
    // unset again rather than restored as an empty value.
    const QByteArray home = qgetenv("HOME");
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    const bool hadCache = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    qputenv("HOME", "/home/me");
    // An empty column value stands for the unset case.
    if (cacheHome.isEmpty())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", cacheHome);
    // The folder is read first and the environment restored before QCOMPARE, because a failing
    // QCOMPARE returns at once and would otherwise leave HOME pointing at /home/me for the
    // remaining tests.
    const QString folder = FreedesktopThumbnailStore::defaultFolder();
    qputenv("HOME", home);
    if (hadCache)
        qputenv("XDG_CACHE_HOME", cache);
    else
        qunsetenv("XDG_CACHE_HOME");
    QCOMPARE(folder, expected);
}

// Rows sit on the class boundaries: 128 is still normal and 129 already large, while a request
// beyond every class (3000) is clamped to x-large.
void TestThumbnails::sizeClasses_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<SizeClass>("sizeClass");
    QTest::addColumn<QString>("folder");
    QTest::newRow("small cell") << 86 << SizeClass::Normal << QStringLiteral("normal");
    QTest::newRow("exactly 128") << 128 << SizeClass::Normal << QStringLiteral("normal");
    QTest::newRow("129") << 129 << SizeClass::Large << QStringLiteral("large");
    QTest::newRow("large cell") << 264 << SizeClass::XLarge << QStringLiteral("x-large");
    QTest::newRow("beyond every class") << 3000 << SizeClass::XLarge << QStringLiteral("x-large");
}

void TestThumbnails::sizeClasses()
{
    QFETCH(int, pixels);
    QFETCH(SizeClass, sizeClass);
    QFETCH(QString, folder);
    QCOMPARE(FreedesktopThumbnailStore::sizeClassForPixels(pixels), sizeClass);
    QCOMPARE(FreedesktopThumbnailStore::folderNameForSizeClass(sizeClass), folder);
}

// A 1600 x 1200 photo asked for in the large class comes out 256 x 192: the aspect ratio is kept,
// so the long side becomes 256 and the short side 256 × 1200 / 1600 = 192.
void TestThumbnails::madeThumbnailIsStoredForOthers()
{
    const QString path = photo(QStringLiteral("big.jpg"), QSize(1600, 1200));
    const ThumbnailProducer::Result result = producer().produce(path, SizeClass::Large);
    QCOMPARE(result.image.size(), QSize(256, 192));
    QVERIFY(!result.fromStore);

    // Expected location: <store>/large/<md5 of the encoded file URI>.png.
    const QString expectedFile =
        m_store->filePath(QStringLiteral("large/") +
                          md5(platform::FileUri::encodedUriForPath(path)) + QStringLiteral(".png"));
    QCOMPARE(store().thumbnailPath(path, SizeClass::Large), expectedFile);
    QVERIFY(QFile::exists(expectedFile));
    // Masking with the group and other read bits must leave nothing: the stored thumbnail is
    // readable by its owner only.
    QCOMPARE(QFile::permissions(expectedFile) & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
    QImageReader reader(expectedFile);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage stored = reader.read();
    QCOMPARE(stored.size(), QSize(256, 192));
    // The Thumb::URI and Thumb::MTime text entries record which file, and which modification time
    // of it, the thumbnail was made from; staleOrForeignThumbnailsAreIgnored shows that reading
    // checks both.
    QCOMPARE(stored.text(QStringLiteral("Thumb::URI")),
             QString::fromLatin1(platform::FileUri::encodedUriForPath(path)));
    QCOMPARE(stored.text(QStringLiteral("Thumb::MTime")),
             QString::number(*FreedesktopThumbnailStore::modificationTime(path)));
    // No other class was written, and no temporary file was left behind.
    QCOMPARE(QDir(m_store->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("large")});
    // Exactly one file, so nothing but the finished thumbnail is left in the class folder.
    QCOMPARE(QDir(m_store->filePath(QStringLiteral("large"))).entryList(QDir::Files).size(), 1);
}

void TestThumbnails::storedThumbnailIsUsedInsteadOfDecoding()
{
    // The default 640 x 480 photo becomes 128 x 96 in the normal class.
    const QString path = photo(QStringLiteral("a.jpg"));
    QVERIFY(!producer().produce(path, SizeClass::Normal).fromStore);
    // The photo's bytes are ruined but its time is kept: only the stored thumbnail can answer.
    const qint64 mtime = *FreedesktopThumbnailStore::modificationTime(path);
    // Rewriting the file changes its modification time, so the saved time is put back, making the
    // stored thumbnail still look current.
    QVERIFY(PhotoFactory::writeBytes(path, QByteArray("not a photo")));
    QVERIFY(setModificationTime(path, mtime));
    const ThumbnailProducer::Result again = producer().produce(path, SizeClass::Normal);
    QVERIFY(again.fromStore);
    QCOMPARE(again.image.size(), QSize(128, 96));
}

// An empty uri means the photo's own URI. The first row records a time five seconds older than the
// file's; the second records the right time but another file's URI.
void TestThumbnails::staleOrForeignThumbnailsAreIgnored_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<qint64>("mtimeShift");
    QTest::newRow("photo changed since") << QString() << qint64(5);
    QTest::newRow("another file's thumbnail")
        << QStringLiteral("file:///elsewhere.jpg") << qint64(0);
}

void TestThumbnails::staleOrForeignThumbnailsAreIgnored()
{
    QFETCH(QString, uri);
    QFETCH(qint64, mtimeShift);
    const QString path = photo(QStringLiteral("a.jpg"));
    const qint64 mtime = *FreedesktopThumbnailStore::modificationTime(path);
    // A red thumbnail claiming to be this photo's, but stale or for another file.
    QImage fake(128, 96, QImage::Format_RGB32);
    fake.fill(Qt::red);
    fake.setText(QStringLiteral("Thumb::URI"),
                 uri.isEmpty() ? QString::fromLatin1(platform::FileUri::encodedUriForPath(path))
                               : uri);
    fake.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime - mtimeShift));
    // The fake is saved at exactly the path the store would use; mkpath is needed because the
    // class folder does not exist before any thumbnail is stored.
    const QString file = store().thumbnailPath(path, SizeClass::Normal);
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QVERIFY(fake.save(file, "png"));

    // The store refuses the file because its URI or MTime does not match the photo.
    QVERIFY(store().read(path, SizeClass::Normal).isNull());
    const ThumbnailProducer::Result result = producer().produce(path, SizeClass::Normal);
    QVERIFY(!result.fromStore);
    // A non-red pixel shows the result was decoded from the photo rather than taken from the fake.
    QVERIFY(result.image.pixelColor(10, 10) != QColor(Qt::red));
    // The stale one was replaced by a valid one.
    QVERIFY(!store().read(path, SizeClass::Normal).isNull());
}

void TestThumbnails::largerClassServesASmallerRequest()
{
    // 1200 x 900 scales to 128 x 96 in the normal class, whichever stored class it is read from.
    const QString path = photo(QStringLiteral("a.jpg"), QSize(1200, 900));
    // Stores only an x-large thumbnail, which the normal request below is then served from.
    QVERIFY(!producer().produce(path, SizeClass::XLarge).fromStore);
    const ThumbnailProducer::Result result = producer().produce(path, SizeClass::Normal);
    QVERIFY(result.fromStore);
    QCOMPARE(result.image.size(), QSize(128, 96));
    // A smaller class never serves a larger request.
    const QString other = photo(QStringLiteral("b.jpg"), QSize(1200, 900));
    // Only the normal class is stored now, so the large request must decode again.
    QVERIFY(!producer().produce(other, SizeClass::Normal).fromStore);
    QVERIFY(!producer().produce(other, SizeClass::Large).fromStore);
}

// Each row is written as bad.jpg: text, zero bytes, the first 200 bytes of a valid JPEG, and a
// JPEG whose header declares 40000 x 40000 pixels.
void TestThumbnails::badFilesGiveNoThumbnailAndStoreNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not an image") << QByteArray("hello, world");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("truncated JPEG") << PhotoFactory::jpegBytes(QSize(300, 200)).left(200);
    QTest::newRow("decompression bomb") << PhotoFactory::jpegDeclaring(QSize(40000, 40000));
}

void TestThumbnails::badFilesGiveNoThumbnailAndStoreNothing()
{
    QFETCH(QByteArray, bytes);
    const QString path = m_photos->filePath(QStringLiteral("bad.jpg"));
    QVERIFY(PhotoFactory::writeBytes(path, bytes));
    const ThumbnailProducer::Result result = producer().produce(path, SizeClass::Normal);
    // A bad file yields a null image and leaves no thumbnail file, so nothing stale is kept for
    // it.
    QVERIFY(result.image.isNull());
    QVERIFY(!QFile::exists(store().thumbnailPath(path, SizeClass::Normal)));
    // A path that does not exist also yields a null image.
    QVERIFY(producer()
                .produce(m_photos->filePath(QStringLiteral("missing.jpg")), SizeClass::Normal)
                .image.isNull());
}

void TestThumbnails::orientationIsHonoured()
{
    PhotoFactory::Exif exif;
    // With orientation 6, an 800 x 600 photo is shown 600 wide by 800 high, so the normal class
    // gives 96 x 128.
    exif.orientation = 6; // stored landscape, shown portrait
    const QString path = m_photos->filePath(QStringLiteral("sideways.jpg"));
    QVERIFY(PhotoFactory::writeJpeg(path, QSize(800, 600), exif));
    const ThumbnailProducer::Result result = producer().produce(path, SizeClass::Normal);
    QCOMPARE(result.image.size(), QSize(96, 128));
    // The stored thumbnail is already turned, so a reader of the store gets it upright without the
    // EXIF data.
    QCOMPARE(store().read(path, SizeClass::Normal).size(), QSize(96, 128));
}

void TestThumbnails::fileNameThatIsNotUtf8()
{
    // The last name component ends in the single byte 0xE9, which is not valid UTF-8;
    // decodeFileName turns those bytes into a QString that encodeFileName can turn back.
    const QString path =
        platform::decodeFileName(QFile::encodeName(m_photos->path()) + "/caf\xe9.jpg");
    // Written by its bytes: Qt's own file names are UTF-8 only.
    const RawNamedFile photo(platform::encodeFileName(path),
                             PhotoFactory::jpegBytes(QSize(400, 300)));
    QVERIFY(photo.ok());
    // The first call decodes and stores the thumbnail.
    QVERIFY(!producer().produce(path, SizeClass::Normal).image.isNull());
    // The URI keeps the raw byte, percent-encoded, rather than a UTF-8 re-encoding of the
    // character.
    QVERIFY(platform::FileUri::encodedUriForPath(path).endsWith("/caf%E9.jpg"));
    // The second call is served from the store, showing the thumbnail was written and found under
    // that URI.
    QVERIFY(producer().produce(path, SizeClass::Normal).fromStore);
}

void TestThumbnails::thumbnailsOfTheStoreItselfAreNotStored()
{
    // A photo placed inside the store's own normal class folder.
    const QString inside = m_store->filePath(QStringLiteral("normal/photo.jpg"));
    QVERIFY(QDir().mkpath(QFileInfo(inside).absolutePath()));
    QVERIFY(PhotoFactory::writeJpeg(inside, QSize(400, 300)));
    // It still gets a thumbnail image, but the folder must hold nothing besides the photo itself.
    QVERIFY(!producer().produce(inside, SizeClass::Normal).image.isNull());
    QCOMPARE(QDir(m_store->filePath(QStringLiteral("normal"))).entryList(QDir::Files),
             QStringList{QStringLiteral("photo.jpg")});
}

void TestThumbnails::memoryCacheStaysWithinItsBudget()
{
    // 256 × 256 pixels × 4 bytes = 262144 bytes, so a 1 MiB budget holds exactly four.
    QImage thumbnail(256, 256, QImage::Format_RGB32); // 256 KB
    thumbnail.fill(Qt::blue);
    ThumbnailCache cache(1024 * 1024); // room for four
    // 100 inserts, each over budget once four are held, make the cache drop older entries.
    for (int i = 0; i < 100; ++i)
        cache.insert(QStringLiteral("/p/%1.jpg").arg(i), thumbnail, SizeClass::Large);
    QVERIFY(cache.usedBytes() <= cache.budgetBytes());
    QCOMPARE(cache.count(), 4);
    // The most recent ones stay.
    QVERIFY(cache.find(QStringLiteral("/p/99.jpg")));
    QVERIFY(!cache.find(QStringLiteral("/p/0.jpg")));
}

void TestThumbnails::memoryCacheKnowsClassesAndFailures()
{
    // Default-constructed cache, with whatever budget the class gives it.
    ThumbnailCache cache;
    QImage thumbnail(128, 96, QImage::Format_RGB32);
    cache.insert(QStringLiteral("/a.jpg"), thumbnail, SizeClass::Large);
    // A large entry answers requests for its own class and smaller ones, but not for x-large.
    QVERIFY(cache.satisfies(QStringLiteral("/a.jpg"), SizeClass::Normal));
    QVERIFY(cache.satisfies(QStringLiteral("/a.jpg"), SizeClass::Large));
    QVERIFY(!cache.satisfies(QStringLiteral("/a.jpg"), SizeClass::XLarge));
    cache.insertFailure(QStringLiteral("/bad.jpg"));
    // A recorded failure satisfies every class, so a file that cannot be decoded is not tried
    // again; find exposes the failed flag.
    QVERIFY(cache.satisfies(QStringLiteral("/bad.jpg"), SizeClass::XLarge));
    QVERIFY(cache.find(QStringLiteral("/bad.jpg"))->failed);
    QVERIFY(!cache.satisfies(QStringLiteral("/unknown.jpg"), SizeClass::Normal));
}

void TestThumbnails::loaderDropsWhatIsNoLongerWanted()
{
    // One worker whose first thumbnail waits for the test's permission.
    QSemaphore started;
    QSemaphore proceed;
    std::atomic<bool> first = true;
    QStringList produced;
    ThumbnailLoader loader(
        [&](const ThumbnailLoader::Request &) {
            // exchange makes only the first call block, whichever request it is.
            if (first.exchange(false)) {
                started.release();
                proceed.acquire();
            }
            QImage image(8, 8, QImage::Format_RGB32);
            return ThumbnailLoader::Produced{image, false};
        },
        1);
    QSignalSpy loaded(&loader, &ThumbnailLoader::thumbnailLoaded);
    loader.setWanted({{QStringLiteral("/a"), SizeClass::Normal},
                      {QStringLiteral("/b"), SizeClass::Normal},
                      {QStringLiteral("/c"), SizeClass::Normal}});
    // Waits up to 10 seconds for the worker to be busy with "/a".
    QVERIFY(started.tryAcquire(1, 10000));
    // Scrolled on: "a" is being made and is not queued again; "b" and "c" are out of sight.
    loader.setWanted({{QStringLiteral("/d"), SizeClass::Normal},
                      {QStringLiteral("/a"), SizeClass::Normal},
                      {QStringLiteral("/d"), SizeClass::Normal}});
    // Only "/d" waits; "/a" still counts as pending because it is running, giving 2.
    QCOMPARE(loader.waitingCount(), 1);
    QCOMPARE(loader.pendingCount(), 2);
    proceed.release();
    // Results arrive in order: "/a" once released, then "/d"; "/b" and "/c" are never produced.
    QTRY_COMPARE(loaded.size(), 2);
    QCOMPARE(loaded.at(0).at(0).toString(), QStringLiteral("/a"));
    QCOMPARE(loaded.at(1).at(0).toString(), QStringLiteral("/d"));
    QCOMPARE(loader.pendingCount(), 0);
    QCOMPARE(loader.producedCount(), 2);
}

void TestThumbnails::loaderReportsUndecodableFiles()
{
    // The default loader finds its store through the environment, so it is pointed at the
    // temporary store folder.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_store->path()));
    ThumbnailLoader loader;
    QSignalSpy loaded(&loader, &ThumbnailLoader::thumbnailLoaded);
    const QString bad = m_photos->filePath(QStringLiteral("bad.jpg"));
    QVERIFY(PhotoFactory::writeBytes(bad, "garbage"));
    const QString good = photo(QStringLiteral("good.jpg"));
    loader.setWanted({{bad, SizeClass::Normal}, {good, SizeClass::Normal}});
    QTRY_COMPARE(loaded.size(), 2);
    // Signal argument 0 is the path and argument 2 the image; the image is null exactly for the
    // bad file.
    for (const QList<QVariant> &arguments : loaded) {
        const QImage image = arguments.at(2).value<QImage>();
        QCOMPARE(image.isNull(), arguments.at(0).toString() == bad);
    }
    // The default loader stores in the cache folder of the environment.
    QTRY_VERIFY(QFile::exists(FreedesktopThumbnailStore().thumbnailPath(good, SizeClass::Normal)));
    qunsetenv("XDG_CACHE_HOME");
}

void TestThumbnails::loaderDestroyedWhileWorking()
{
    QSemaphore started;
    QSemaphore proceed;
    // Every call blocks until the test releases it; two workers, so two calls can be blocked at
    // once.
    auto loader = std::make_unique<ThumbnailLoader>(
        [&](const ThumbnailLoader::Request &) {
            started.release();
            proceed.acquire();
            return ThumbnailLoader::Produced{};
        },
        2);
    std::vector<ThumbnailLoader::Request> many;
    for (int i = 0; i < 50; ++i)
        many.push_back({QStringLiteral("/p/%1").arg(i), SizeClass::Normal});
    loader->setWanted(many);
    // Both workers are now inside a call and the other 48 requests are queued.
    QVERIFY(started.tryAcquire(2, 10000));
    // Every request may run now; the destruction drops those still waiting and waits for the
    // running ones.
    proceed.release(1000);
    loader.reset();
    QCoreApplication::processEvents(); // results of a destroyed loader go nowhere
}

namespace {

// The photo's halves are bright, its embedded preview's dark: a pixel tells where a thumbnail
// came from and which way up it is.
const QColor photoLeft(240, 20, 20);
const QColor photoRight(20, 20, 240);
const QColor previewLeft(110, 0, 0);
const QColor previewRight(0, 0, 110);

// Each channel must be within 40: JPEG compression shifts colours slightly, while photo and
// preview differ by far more (240 against 110 in red for the left half).
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

// The photo's left half at the top (turned a quarter clockwise) or on the left.
bool showsHalves(const QImage &image, bool turned, const QColor &left, const QColor &right)
{
    // Samples at the quarter points: unturned, (w/4, h/2) and (3w/4, h/2); turned, (w/2, h/4) and
    // (w/2, 3h/4). For a turned 96 x 128 thumbnail that is (48, 32) and (48, 96).
    const QPoint first = turned ? QPoint(image.width() / 2, image.height() / 4)
                                : QPoint(image.width() / 4, image.height() / 2);
    const QPoint second = turned ? QPoint(image.width() / 2, 3 * image.height() / 4)
                                 : QPoint(3 * image.width() / 4, image.height() / 2);
    return near(image.pixelColor(first), left) && near(image.pixelColor(second), right);
}

} // namespace

// The 160 x 120 preview is larger than the normal class's 128 x 96, so scaling it gives the final
// thumbnail at once; it is smaller than the large class's 256 x 192, so there it is only a first,
// non-final picture. Orientation 6 swaps every width and height.
void TestThumbnails::embeddedPreviewFirst_data()
{
    QTest::addColumn<SizeClass>("sizeClass");
    QTest::addColumn<bool>("withPreview");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("thumbnail");
    QTest::addColumn<bool>("firstIsFinal");
    // A 640 x 480 photo with a 160 x 120 preview.
    QTest::newRow("preview covers the normal class")
        << SizeClass::Normal << true << 0 << QSize(128, 96) << true;
    QTest::newRow("preview stands in for the large class")
        << SizeClass::Large << true << 0 << QSize(256, 192) << false;
    QTest::newRow("turned photo, preview stands in")
        << SizeClass::Large << true << 6 << QSize(192, 256) << false;
    QTest::newRow("turned photo, preview covers")
        << SizeClass::Normal << true << 6 << QSize(96, 128) << true;
    QTest::newRow("no preview: decoded at once")
        << SizeClass::Large << false << 0 << QSize(256, 192) << true;
}

void TestThumbnails::embeddedPreviewFirst()
{
    QFETCH(SizeClass, sizeClass);
    QFETCH(bool, withPreview);
    QFETCH(int, orientation);
    QFETCH(QSize, thumbnail);
    QFETCH(bool, firstIsFinal);
    PhotoFactory::Exif exif;
    exif.orientation = orientation;
    if (withPreview)
        exif.thumbnail = PhotoFactory::jpegBytes(
            PhotoFactory::twoColourImage({160, 120}, previewLeft, previewRight), {});
    const QString path = m_photos->filePath(QStringLiteral("camera.jpg"));
    QVERIFY(PhotoFactory::writeBytes(
        path, PhotoFactory::jpegBytes(
                  PhotoFactory::twoColourImage({640, 480}, photoLeft, photoRight), exif)));
    // Orientation 6 is the only turning value the rows use.
    const bool turned = orientation == 6;

    // The same producer must be waited on, since waitUntilStored only covers stores started by
    // that object.
    const ThumbnailProducer made = producer();
    // produceFirst returns the quickest picture, the preview when one exists, and says through
    // final whether a sharper stage is still due.
    const ThumbnailProducer::Result first = made.produceFirst(path, sizeClass);
    // Waiting here makes the store check below see a finished write.
    made.waitUntilStored();
    QCOMPARE(first.final, firstIsFinal);
    QVERIFY(!first.fromStore);
    // A stand-in keeps the preview's size and carries the thumbnail's, so the cell places it
    // where the sharp thumbnail will go.
    QCOMPARE(first.thumbnailSize, thumbnail);
    // A non-final first picture keeps the preview's own size, turned when the photo is.
    const QSize preview = turned ? QSize(120, 160) : QSize(160, 120);
    QCOMPARE(first.image.size(), firstIsFinal ? thumbnail : preview);
    QVERIFY(showsHalves(first.image, turned, withPreview ? previewLeft : photoLeft,
                        withPreview ? previewRight : photoRight));
    // Only a decoded thumbnail goes into the shared cache: a preview is read again as fast.
    QCOMPARE(!store().read(path, sizeClass).isNull(), !withPreview);

    // produce() gives the sharp thumbnail; when the first picture was not final it must be decoded
    // fresh and show the photo's bright colours.
    const ThumbnailProducer::Result sharp = producer().produce(path, sizeClass);
    QVERIFY(sharp.final);
    QCOMPARE(sharp.image.size(), thumbnail);
    if (!firstIsFinal) {
        QVERIFY(!sharp.fromStore);
        QVERIFY(showsHalves(sharp.image, turned, photoLeft, photoRight));
    }
    const QImage stored = store().read(path, sizeClass);
    // Only the normal class with a preview leaves the store empty, since the preview already
    // answers it; every other row stores a decoded, correctly turned thumbnail.
    QCOMPARE(stored.isNull(), firstIsFinal && withPreview);
    if (!stored.isNull()) {
        QCOMPARE(stored.size(), thumbnail);
        QVERIFY(showsHalves(stored, turned, photoLeft, photoRight));
    }
}

void TestThumbnails::loaderShowsEveryStandInBeforeDecoding()
{
    // One worker; every first stage answers with a stand-in. While it works on the first
    // request, the view scrolls: "c" leaves the wanted list, "d" joins it.
    QSemaphore started;
    QSemaphore proceed;
    std::atomic<bool> holdFirst = true;
    std::mutex mutex;
    QStringList calls;
    // Stand-ins that had reached the interface thread when each sharp stage began.
    std::atomic<int> standInsDelivered = 0;
    std::vector<int> deliveredBeforeSharp;
    ThumbnailLoader loader(
        [&](const ThumbnailLoader::Request &request) {
            const bool first = request.stage == ThumbnailLoader::Stage::First;
            {
                // Calls are logged from the worker thread, so the list and vector are guarded by a
                // mutex.
                const std::lock_guard lock(mutex);
                calls << (first ? QStringLiteral("first ") : QStringLiteral("sharp ")) +
                             request.path;
                if (!first)
                    deliveredBeforeSharp.push_back(standInsDelivered);
            }
            // Only the very first call blocks, holding the worker on "first /a" while the wanted
            // list changes.
            if (holdFirst.exchange(false)) {
                started.release();
                proceed.acquire();
            }
            return ThumbnailLoader::Produced{QImage(8, 8, QImage::Format_RGB32), false, !first};
        },
        1);
    QSignalSpy standIns(&loader, &ThumbnailLoader::previewLoaded);
    QSignalSpy loaded(&loader, &ThumbnailLoader::thumbnailLoaded);
    // The lambda runs in this test object's thread, so the counter goes up only when a
    // previewLoaded signal has actually been handled here.
    connect(&loader, &ThumbnailLoader::previewLoaded, this, [&] { ++standInsDelivered; });
    loader.setWanted({{QStringLiteral("/a"), SizeClass::Large},
                      {QStringLiteral("/b"), SizeClass::Large},
                      {QStringLiteral("/c"), SizeClass::Large}});
    QVERIFY(started.tryAcquire(1, 10000));
    loader.setWanted({{QStringLiteral("/a"), SizeClass::Large},
                      {QStringLiteral("/b"), SizeClass::Large},
                      {QStringLiteral("/d"), SizeClass::Large}});
    proceed.release();
    QTRY_COMPARE(loaded.size(), 3);
    // All three first stages run before any sharp stage; "/c" left the list before its first stage
    // ran, so it gets neither.
    QCOMPARE(calls, (QStringList{QStringLiteral("first /a"), QStringLiteral("first /b"),
                                 QStringLiteral("first /d"), QStringLiteral("sharp /a"),
                                 QStringLiteral("sharp /b"), QStringLiteral("sharp /d")}));
    QCOMPARE(standIns.size(), 3);
    QCOMPARE(loader.standInCount(), 3);
    QCOMPARE(loader.producedCount(), 3);
    QCOMPARE(loader.pendingCount(), 0);
    // Decoding began only once every stand-in was with the interface thread.
    QCOMPARE(deliveredBeforeSharp, (std::vector<int>{3, 3, 3}));

    // A view that shows a stand-in asks for the sharp stage alone. While the view holds the
    // sharp stages (it paints its first screen), that waits.
    calls.clear();
    loader.holdSharpStages();
    // A request for the sharp stage alone produces no preview, only the final thumbnail.
    loader.setWanted({{QStringLiteral("/e"), SizeClass::Large, ThumbnailLoader::Stage::Sharp}});
    // 100 ms without a result shows the held stage is waiting rather than slow.
    QTest::qWait(100);
    QCOMPARE(loaded.size(), 3);
    QCOMPARE(loader.waitingCount(), 1);
    loader.releaseSharpStages();
    QTRY_COMPARE(loaded.size(), 4);
    QCOMPARE(calls, QStringList{QStringLiteral("sharp /e")});
    QCOMPARE(standIns.size(), 3);
}

void TestThumbnails::askingAgainKeepsTheSharpStagesOfUndeliveredStandIns()
{
    QSemaphore standInsMade;
    ThumbnailLoader loader(
        [&standInsMade](const ThumbnailLoader::Request &request) {
            const bool first = request.stage == ThumbnailLoader::Stage::First;
            if (first)
                standInsMade.release();
            // First stages return non-final pictures, so each request needs a sharp stage
            // afterwards.
            return ThumbnailLoader::Produced{QImage(8, 8, QImage::Format_RGB32), false, !first};
        },
        1);
    QSignalSpy loaded(&loader, &ThumbnailLoader::thumbnailLoaded);
    const std::vector<ThumbnailLoader::Request> wanted{{QStringLiteral("/a"), SizeClass::Large},
                                                       {QStringLiteral("/b"), SizeClass::Large}};
    loader.setWanted(wanted);
    // Both stand-ins are made, neither has reached this thread: their sharp stages wait.
    QVERIFY(standInsMade.tryAcquire(2, 10000));
    QElapsedTimer timer;
    timer.start();
    // A plain sleep loop rather than QTRY, because QTRY runs the event loop and would deliver the
    // previews this test needs to stay undelivered.
    while (loader.waitingCount() < 2 && timer.elapsed() < 10000)
        QThread::msleep(1);
    // Both sharp stages wait, because their previews have not reached this thread.
    QCOMPARE(loader.waitingCount(), 2);
    // The view, which has seen no picture yet, asks for the same first pictures again.
    loader.setWanted(wanted);
    QTRY_COMPARE(loaded.size(), 2);
    QCOMPARE(loader.pendingCount(), 0);
}

void TestThumbnails::aHangingFirstPictureHoldsBackNoDecoding()
{
    // A photo on a drive that no longer answers keeps one worker; the other decodes.
    QSemaphore drive;
    ThumbnailLoader loader(
        [&drive](const ThumbnailLoader::Request &request) {
            // Only this path blocks, and only until drive is released.
            if (request.path == QLatin1String("/dead/a.jpg"))
                drive.acquire();
            return ThumbnailLoader::Produced{QImage(8, 8, QImage::Format_RGB32), false};
        },
        2);
    // Declared after the loader, so it runs first at scope exit: the blocked call returns before
    // the loader is destroyed.
    const auto answer = qScopeGuard([&drive] { drive.release(); });
    QSignalSpy loaded(&loader, &ThumbnailLoader::thumbnailLoaded);
    // "/b" and "/c" ask for the sharp stage only, so the second worker takes them while the first
    // is stuck.
    loader.setWanted({{QStringLiteral("/dead/a.jpg"), SizeClass::Large},
                      {QStringLiteral("/b"), SizeClass::Large, ThumbnailLoader::Stage::Sharp},
                      {QStringLiteral("/c"), SizeClass::Large, ThumbnailLoader::Stage::Sharp}});
    QTRY_COMPARE(loaded.size(), 2);
    // The hanging first stage is still counted as pending.
    QVERIFY(loader.firstStagesPending());
}

void TestThumbnails::standInNeverReplacesAThumbnail()
{
    ThumbnailCache cache;
    const QString path = QStringLiteral("/a.jpg");
    const QImage standIn(160, 120, QImage::Format_RGB32);
    const QImage sharp(256, 192, QImage::Format_RGB32);
    // A preview entry drawn at 256 x 192 in the large class.
    cache.insertStandIn(path, standIn, QSize(256, 192), SizeClass::Large);
    // A preview entry satisfies no class, not even a smaller one, so the sharp thumbnail is still
    // requested.
    QVERIFY(!cache.satisfies(path, SizeClass::Normal));
    QCOMPARE(cache.find(path)->drawnSize, QSize(256, 192));
    QVERIFY(!cache.find(path)->final);
    // Equal cacheKey values mean the entry holds the very image that was inserted.
    QCOMPARE(cache.find(path)->image.cacheKey(), standIn.cacheKey());
    cache.insert(path, sharp, SizeClass::Large);
    QVERIFY(cache.satisfies(path, SizeClass::Large));
    // A late stand-in (its sharp stage raced ahead) leaves the sharp thumbnail in place.
    cache.insertStandIn(path, standIn, QSize(256, 192), SizeClass::Large);
    QCOMPARE(cache.find(path)->image.cacheKey(), sharp.cacheKey());
    QVERIFY(cache.find(path)->final);
    cache.insertFailure(QStringLiteral("/bad.jpg"));
    // A preview also leaves a recorded failure in place.
    cache.insertStandIn(QStringLiteral("/bad.jpg"), standIn, QSize(256, 192), SizeClass::Large);
    QVERIFY(cache.find(QStringLiteral("/bad.jpg"))->failed);
}

// QTEST_MAIN creates the application object and runs every test slot; the moc include is needed
// because this Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
