/*
 * Drives PSPhotostreamAccess end to end against a real temporary photo folder and a real SQLite
 * database file. Each test builds photos on disk, runs scans, paged loads, hiding, clearing or a
 * folder change, and then checks three things: the delegate's recorded event lines, the library's
 * counters, and the rows in the database. A Fixture owns the folder, the database and a library
 * created on first use. The tests use the delegate's takeUntil to wait for an event and take the
 * events up to it, so the order between asynchronous work and each assertion comes from those
 * waits. Fixture::restart drops the library and reopens the database as a new process would, so a
 * test can see what survives in the database alone.
 */
#include "RecordingDelegate.h"
#include "common/DamagedDatabase.h"
#include "common/LogCapture.h"
#include "common/PhotoFactory.h"
#include "common/RawNamedFile.h"
#include "common/StatementTrace.h"
#include "common/TestDatabase.h"

#include "persistence/SQLiteInstanceManager.h"
#include "photolibrary/MD5Digest.h"
#include "photolibrary/PSPhotostreamAccess.h"
#include "platform/FileNameCodec.h"
#include "platform/UserDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace photolibrary;

namespace {

// Both EXIF dates get the same value, so the date a test expects does not depend on which field
// the library reads; photoWithoutDateGetsFileDate shows that DateTimeOriginal on its own is not
// used.
PhotoFactory::Exif dated(const QDateTime &date)
{
    PhotoFactory::Exif exif;
    exif.dateTimeDigitized = PhotoFactory::exifDate(date);
    exif.dateTimeOriginal = exif.dateTimeDigitized;
    return exif;
}

// A photo folder with a database beside it, and a library that works on both.
class Fixture
{
public:
    // m_root is declared before m_folder, so the temporary root exists when the folder path is
    // built from it. The folder sits one level down in sub, which lets
    // changingTheFolderRebuildsTheIndex choose the parent as a new folder that holds the old one.
    Fixture()
        : m_folder(m_root.filePath(QStringLiteral("sub")) + QLatin1Char('/'))
    {
        QDir().mkpath(m_folder);
    }
    // The library is dropped first, before the database and the temporary folder it points at go
    // away.
    ~Fixture() { m_library.reset(); }

    // The library is built lazily on first use, with the fixture's folder and database and with
    // the recording delegate attached, so after restart the next call builds a new one.
    PSPhotostreamAccess &library()
    {
        if (!m_library) {
            m_library = std::make_unique<PSPhotostreamAccess>(
                PSPhotostreamAccess::Locations{m_folder, m_db.path()});
            m_library->setDelegate(&delegate);
        }
        return *m_library;
    }
    // Starts over as a new process would: a new library, an empty identity map.
    void restart()
    {
        m_library.reset();
        m_db.reopenAsNewProcess();
        delegate.events.clear();
    }

    QString folder() const { return m_folder; }
    // Read-only access for the tests' SQL checks against the table.
    const TestDatabase &db() const { return m_db; }

    // asset/name.jpg dated `day` days after 1 May 2015.
    QString addPhoto(const QString &asset, const QString &name, int day)
    {
        // The asset folder must exist before writeJpeg writes into it.
        QDir(m_folder).mkpath(asset);
        const QString path = QDir(m_folder).filePath(asset + QLatin1Char('/') + name);
        // The day offset moves the noon date forward; for example, day 3 gives 4 May 2015 at 12:00
        // local time, so a higher day is a newer photo.
        const QDateTime date =
            QDateTime(QDate(2015, 5, 1), QTime(12, 0), Qt::LocalTime).addDays(day);
        // qFatal stops the whole run, because no test can mean anything without its photos on
        // disk.
        if (!PhotoFactory::writeJpeg(path, QSize(32, 24), dated(date)))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // `count` photos asset<i>/IMG_<i>.JPG dated i days on, scanned in; their paths.
    QStringList addScannedPhotos(int count)
    {
        QStringList paths;
        // For count 3 this writes asset0/IMG_0.JPG on day 0, asset1/IMG_1.JPG on day 1 and
        // asset2/IMG_2.JPG on day 2, so IMG_2 is the newest.
        for (int i = 0; i < count; ++i)
            paths << addPhoto(QStringLiteral("asset%1").arg(i), QStringLiteral("IMG_%1.JPG").arg(i),
                              i);
        // The scan runs and the wait for initialScanDidFinish takes its events, so the caller
        // starts with all photos listed and no leftover events.
        library().scan();
        delegate.takeUntil(QStringLiteral("initialScanDidFinish"));
        return paths;
    }

    // File names in the library's list order, which the tests expect to be newest first.
    QStringList entityNames()
    {
        QStringList names;
        for (const auto &photo : library().entities())
            names << QFileInfo(photo->path()).fileName();
        return names;
    }

    // Public so that tests can read or clear its events and install hooks such as
    // onEntitySetDidChange.
    RecordingDelegate delegate;

private:
    // Declared first so it is built first and removed last, after everything placed inside it.
    QTemporaryDir m_root;
    QString m_folder;
    TestDatabase m_db;
    std::unique_ptr<PSPhotostreamAccess> m_library;
};

// Holds the database's lock as the other program does while it has the file open.
class OtherProgramHoldsTheDatabase
{
public:
    // Opens, and creates if needed, the database path plus .lock. O_CLOEXEC keeps the descriptor
    // out of any child process.
    explicit OtherProgramHoldsTheDatabase(const QString &databasePath)
        : m_fd(::open(QFile::encodeName(databasePath + QStringLiteral(".lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        // flock with LOCK_EX blocks until the lock is free; if opening or locking fails, the run
        // stops, because the test that uses this would otherwise prove nothing.
        if (m_fd < 0 || flock(m_fd, LOCK_EX) != 0)
            qFatal("cannot take the database lock");
    }
    ~OtherProgramHoldsTheDatabase() { release(); }
    // Closing the descriptor gives up the flock. Setting it to -1 means a release followed by the
    // destructor closes it only once.
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

} // namespace

// QTest runs each private slot as its own test; a slot ending in _data supplies the rows for the
// slot of the same name.
class TestPhotostreamAccess : public QObject
{
    Q_OBJECT

private slots:
    void standardLocations();
    void scanReportsProgressAndNewPhotos();
    void secondScanFindsNothingNew();
    void hiddenPhotosAreNotImportedAgain();
    void vanishedPhotosLeaveTheListButKeepTheirRows();
    void photoWithoutDateGetsFileDate();
    void pagedLoading();
    void reloadUpToIndex();
    void onlyHiddenRecordsMeansNoDatabase();
    void loadDropsVanishedPhotos();
    void entityAtIndexBounds();
    void hidingPhotos();
    void clearDatabaseWaitsForQueuedWork();
    void missingFolderIsReported();
    void pageQueryText();
    void pageQueryReadsTheDateIndex();
    void manyNewPhotosJoinTheListInSettledBatches();
    void hostileFolderIsScannedToTheEnd();
    void damagedPageHealsAndKeepsHiddenMarks();
    void hidingTheSamePhotoTwiceCountsOnce();
    void requestsDuringARunningLoadStand_data();
    void requestsDuringARunningLoadStand();
    void changingTheFolderRebuildsTheIndex();
    void indexOfAnotherFolderIsNotUsed();
};

void TestPhotostreamAccess::standardLocations()
{
    // Both homes point at temporary folders, so the computed locations and any created folders
    // land there and nothing real is read or written.
    QTemporaryDir dataHome;
    QTemporaryDir configHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    // Taken before any preference file exists, so it shows the defaults.
    const auto locations = PSPhotostreamAccess::Locations::standard();
    // The browser's preference names another folder for both programs.
    PhotoFactory::writeBytes(configHome.filePath(QStringLiteral("me.tessaly.glimmerfold.conf")),
                             "[General]\nPhotoFolder=/srv/photos/\n");
    const auto chosen = PSPhotostreamAccess::Locations::standard();
    // The variables are unset before the checks, because a failing QCOMPARE returns from the
    // function and would skip anything after it.
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(chosen.photostreamDirectoryPath, QStringLiteral("/srv/photos"));
    // A folder named in the preference is read with the Tree layout, while the default folder uses
    // the PhotoStream layout.
    QCOMPARE(chosen.layout, PhotoFolder::Layout::Tree);
    QCOMPARE(locations.layout, PhotoFolder::Layout::PhotoStream);
    QCOMPARE(locations.databasePath,
             dataHome.filePath(
                 QStringLiteral("me.tessaly.glimmerfold/me.tessaly.glimmerfold.db.sqlite3")));
    // standard() creates the folder that will hold the database.
    QVERIFY(QFileInfo(dataHome.filePath(QStringLiteral("me.tessaly.glimmerfold"))).isDir());
    // The default photo folder is built from the home directory found in the user database and
    // keeps its trailing slash.
    QCOMPARE(locations.photostreamDirectoryPath,
             platform::homeDirectoryFromUserDatabase() +
                 QStringLiteral("/Library/Application Support/iLifeAssetManagement/assets/sub/"));
}

void TestPhotostreamAccess::scanReportsProgressAndNewPhotos()
{
    Fixture f;
    // The folder holds a dated JPEG, a text file, a PNG without EXIF and a JPEG whose name starts
    // with a dot. Only the JPEG and the PNG count, as the totals of 2 below show.
    f.addPhoto(QStringLiteral("A"), QStringLiteral("IMG_1.JPG"), 1);
    PhotoFactory::writeBytes(QDir(f.folder()).filePath(QStringLiteral("A/notes.txt")), "notes");
    QDir(f.folder()).mkpath(QStringLiteral("B"));
    QVERIFY(PhotoFactory::writePng(QDir(f.folder()).filePath(QStringLiteral("B/IMG_2.png")),
                                   QSize(8, 8)));
    f.addPhoto(QStringLiteral("B"), QStringLiteral(".hidden.jpg"), 3);

    f.library().scan();
    const QStringList events = f.delegate.takeUntil(QStringLiteral("initialScanDidFinish"));
    // Listing order inside the folder is the file system's; compare the shape of the sequence.
    QCOMPARE(
        events,
        (QStringList{QStringLiteral("progress 0/1"), QStringLiteral("progress 0/2"),
                     QStringLiteral("entitySetDidChange"), QStringLiteral("progress 0/2"),
                     QStringLiteral("entitySetDidChange"), QStringLiteral("progress 1/2"),
                     QStringLiteral("scanDidFinish 2"), QStringLiteral("initialScanDidFinish 2")}));
    QCOMPARE(f.library().numberOfStoredEntities(), 2u);
    QCOMPARE(f.library().numberOfLoadedEntities(), 2u);
    QVERIFY(f.library().databaseExists());
    QVERIFY(!f.library().scanning());
    // The hidden column is compared with the text '0', as it is stored.
    QCOMPARE(f.db().scalar(
                 QStringLiteral("SELECT count(*) FROM p_s_photostream_entity WHERE hidden = '0'")),
             QStringLiteral("2"));
    // Newest first: the PNG has no date, so it carries its file's date, which is today.
    QCOMPARE(f.entityNames(),
             (QStringList{QStringLiteral("IMG_2.png"), QStringLiteral("IMG_1.JPG")}));
    // The scan leaves the shared SQLite connection closed behind it.
    QVERIFY(!persistence::SQLiteInstanceManager::sharedManager().isOpen()); // the pass closed it
}

void TestPhotostreamAccess::secondScanFindsNothingNew()
{
    Fixture f;
    f.addPhoto(QStringLiteral("A"), QStringLiteral("IMG_1.JPG"), 1);
    f.library().scan();
    // The wait names the count as well, so it matches only an initial scan that found the one
    // photo.
    f.delegate.takeUntil(QStringLiteral("initialScanDidFinish 1"));
    f.library().scan();
    const QStringList events = f.delegate.takeUntil(QStringLiteral("scanDidFinish"));
    // A second scan of an unchanged folder reports 0 new photos and does not change the list.
    QCOMPARE(events.last(), QStringLiteral("scanDidFinish 0"));
    QVERIFY(!events.contains(QStringLiteral("entitySetDidChange")));
    // The pause gives any stray event time to arrive, so that the check below can show
    // initialScanDidFinish comes only once per library.
    QTest::qWait(50);
    QVERIFY(f.delegate.events.filter(QStringLiteral("initialScanDidFinish")).isEmpty());

    // A new process knows the photo from the database alone.
    f.restart();
    f.library().scan();
    // The new library's first scan is again an initial one, but it finds nothing new, because the
    // database already has the row.
    QCOMPARE(f.delegate.takeUntil(QStringLiteral("initialScanDidFinish")).last(),
             QStringLiteral("initialScanDidFinish 0"));
    // No duplicate row was inserted.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT count(*) FROM p_s_photostream_entity")),
             QStringLiteral("1"));
}

void TestPhotostreamAccess::hiddenPhotosAreNotImportedAgain()
{
    Fixture f;
    const QString first = f.addPhoto(QStringLiteral("A"), QStringLiteral("IMG_1.JPG"), 1);
    f.addPhoto(QStringLiteral("B"), QStringLiteral("IMG_2.JPG"), 2);
    f.library().scan();
    f.delegate.takeUntil(QStringLiteral("initialScanDidFinish"));
    // The wait for hidden 1 makes sure the mark is written before the restart.
    f.library().hideEntitiesWithPaths({first});
    f.delegate.takeUntil(QStringLiteral("hidden 1"));

    f.restart();
    f.library().scan();
    // The hidden photo is on disk but still not counted as new.
    QCOMPARE(f.delegate.takeUntil(QStringLiteral("scanDidFinish")).last(),
             QStringLiteral("scanDidFinish 0"));
    // Ordered by path, A/IMG_1.JPG comes before B/IMG_2.JPG, so the hidden one is first: 1 then 0.
    QCOMPARE(
        f.db().query(QStringLiteral("SELECT hidden FROM p_s_photostream_entity ORDER BY path")),
        (QStringList{QStringLiteral("1"), QStringLiteral("0")}));
}

void TestPhotostreamAccess::vanishedPhotosLeaveTheListButKeepTheirRows()
{
    Fixture f;
    const QString doomed = f.addPhoto(QStringLiteral("A"), QStringLiteral("IMG_1.JPG"), 1);
    f.addPhoto(QStringLiteral("B"), QStringLiteral("IMG_2.JPG"), 2);
    f.library().scan();
    f.delegate.takeUntil(QStringLiteral("initialScanDidFinish"));
    // Deleting the file between scans is what the second scan has to notice.
    QVERIFY(QFile::remove(doomed));
    f.library().scan();
    const QStringList events = f.delegate.takeUntil(QStringLiteral("scanDidFinish"));
    // The list change comes last, right before the finish, and the finish counts no new photos.
    QCOMPARE(events.mid(events.size() - 2), (QStringList{QStringLiteral("entitySetDidChange"),
                                                         QStringLiteral("scanDidFinish 0")}));
    QCOMPARE(f.entityNames(), QStringList{QStringLiteral("IMG_2.JPG")});
    QCOMPARE(f.library().numberOfLoadedEntities(), 1u);
    // Both rows remain in the table, even though only one photo is still listed.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT count(*) FROM p_s_photostream_entity")),
             QStringLiteral("2"));
}

void TestPhotostreamAccess::photoWithoutDateGetsFileDate()
{
    Fixture f;
    QDir(f.folder()).mkpath(QStringLiteral("A"));
    PhotoFactory::Exif originalOnly;
    // Only DateTimeOriginal is set and DateTimeDigitized is left empty.
    originalOnly.dateTimeOriginal = QStringLiteral("2001:01:01 00:00:00");
    QVERIFY(PhotoFactory::writeJpeg(QDir(f.folder()).filePath(QStringLiteral("A/IMG_1.JPG")),
                                    QSize(8, 8), originalOnly));
    // The five-second margin allows for clock granularity between writing the file and scanning
    // it.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
    f.library().scan();
    f.delegate.takeUntil(QStringLiteral("initialScanDidFinish"));
    const auto photo = f.library().entityAtIndex(0);
    QVERIFY(photo);
    QVERIFY(photo->timestamp() >= before);
    QCOMPARE(photo->timestampOriginal(),
             photo->timestamp()); // the file date wins over DateTimeOriginal
}

void TestPhotostreamAccess::pagedLoading()
{
    Fixture f;
    // 25 photos on days 0 to 24, so IMG_24.JPG is the newest.
    for (int i = 0; i < 25; ++i)
        f.addPhoto(QStringLiteral("asset%1").arg(i), QStringLiteral("IMG_%1.JPG").arg(i), i);
    f.library().scan();
    f.delegate.takeUntil(QStringLiteral("initialScanDidFinish 25"));

    f.restart();
    // The first load of a new process reports the database, one list change, and then the initial
    // finish with the number now loaded.
    f.library().loadNextNumberOfEntities(10);
    QCOMPARE(f.delegate.takeUntil(QStringLiteral("initialLoadDidFinish")),
             (QStringList{QStringLiteral("databaseDoesExist"), QStringLiteral("entitySetDidChange"),
                          QStringLiteral("initialLoadDidFinish 10")}));
    // The stored count covers every visible row, not only the 10 loaded so far.
    QCOMPARE(f.library().numberOfStoredEntities(), 25u);
    QCOMPARE(f.entityNames().first(), QStringLiteral("IMG_24.JPG"));
    f.library().loadNextNumberOfEntities(10);
    // The finish count is the running total: 10 plus 10 gives 20.
    QCOMPARE(f.delegate.takeUntil(QStringLiteral("loadDidFinish")).last(),
             QStringLiteral("loadDidFinish 20"));
    f.library().loadNextNumberOfEntities(10);
    // Only 5 rows are left, so the third page brings the total to 25, not 30.
    QCOMPARE(f.delegate.takeUntil(QStringLiteral("loadDidFinish")).last(),
             QStringLiteral("loadDidFinish 25"));
    QCOMPARE(f.library().entities().size(), 25);
    QCOMPARE(f.entityNames().last(), QStringLiteral("IMG_0.JPG"));
    // No event is pending once the last page has been taken.
    QVERIFY(f.delegate.events.isEmpty());
}

void TestPhotostreamAccess::reloadUpToIndex()
{
    Fixture f;
    for (int i = 0; i < 25; ++i)
        f.addPhoto(QStringLiteral("asset%1").arg(i), QStringLiteral("IMG_%1.JPG").arg(i), i);
    f.library().scan();
    f.delegate.takeUntil(QStringLiteral("initialScanDidFinish"));
    f.restart();
    f.library().loadNextNumberOfEntities(10);
    f.delegate.takeUntil(QStringLiteral("initialLoadDidFinish 10"));
    // Asks for everything up to index 20 at once, replacing the 10 already loaded.
    f.library().reloadUpToIndex(20);
    QCOMPARE(f.delegate.takeUntil(QStringLiteral("loadDidFinish")).last(),
             QStringLiteral("loadDidFinish 20"));
    QCOMPARE(f.library().entities().size(), 20);
    // QTRY_COMPARE polls, because the page size may be put back after the finish event is
    // delivered.
    QTRY_COMPARE(f.library().loadingInterval(), 10); // the page size from before the reload
}

void TestPhotostreamAccess::onlyHiddenRecordsMeansNoDatabase()
{
    Fixture f;
    const QString only = f.addPhoto(QStringLiteral("A"), QStringLiteral("IMG_1.JPG"), 1);
    f.library().scan();
    f.delegate.takeUntil(QStringLiteral("initialScanDidFinish"));
    f.library().hideEntitiesWithPaths({only});
    // Waiting for hidden 1 makes sure the only row is marked before the new process starts.
    f.delegate.takeUntil(QStringLiteral("hidden 1"));
    f.restart();
    f.library().loadNextNumberOfEntities(10);
    // The only event is databaseDoesNotExist, with no list change: a table whose rows are all
    // hidden counts as no database.
    QCOMPARE(f.delegate.takeUntil(QStringLiteral("databaseDoesNotExist")),
             QStringList{QStringLiteral("databaseDoesNotExist")});
    QVERIFY(!f.library().databaseExists());
}

void TestPhotostreamAccess::loadDropsVanishedPhotos()
{
    Fixture f;
    for (int i = 0; i < 5; ++i)
        f.addPhoto(QStringLiteral("asset%1").arg(i), QStringLiteral("IMG_%1.JPG").arg(i), i);
    f.library().scan();
    f.delegate.takeUntil(QStringLiteral("initialScanDidFinish"));
    // The file of the middle-dated photo is deleted while its row stays in the database.
    QVERIFY(QFile::remove(QDir(f.folder()).filePath(QStringLiteral("asset3/IMG_3.JPG"))));
    f.restart();
    f.library().loadNextNumberOfEntities(10);
    // Five rows are read but only four files exist, so the load reports 4 and the missing one is
    // left out of the list.
    QCOMPARE(f.delegate.takeUntil(QStringLiteral("initialLoadDidFinish")).last(),
             QStringLiteral("initialLoadDidFinish 4"));
    QCOMPARE(f.entityNames(),
             (QStringList{QStringLiteral("IMG_4.JPG"), QStringLiteral("IMG_2.JPG"),
                          QStringLiteral("IMG_1.JPG"), QStringLiteral("IMG_0.JPG")}));
}

void TestPhotostreamAccess::entityAtIndexBounds()
{
    Fixture f;
    // Asking on an empty list gives null.
    QVERIFY(!f.library().entityAtIndex(0));
    f.addPhoto(QStringLiteral("A"), QStringLiteral("IMG_1.JPG"), 1);
    f.library().scan();
    f.delegate.takeUntil(QStringLiteral("initialScanDidFinish"));
    QVERIFY(f.library().entityAtIndex(0));
    // Past the end, below zero, and at the largest qint64, each index gives null rather than
    // wrapping around or reading out of range.
    QVERIFY(!f.library().entityAtIndex(1));
    QVERIFY(!f.library().entityAtIndex(-1));
    QVERIFY(!f.library().entityAtIndex(std::numeric_limits<qint64>::max()));
}

void TestPhotostreamAccess::hidingPhotos()
{
    Fixture f;
    // Four photos, so paths.at(1) and paths.at(2) are IMG_1 and IMG_2.
    const QStringList paths = f.addScannedPhotos(4);
    f.library().hideEntitiesWithPaths(
        {paths.at(1), paths.at(2), QStringLiteral("/not/loaded.jpg")});
    QCOMPARE(f.delegate.takeUntil(QStringLiteral("hidden")),
             (QStringList{QStringLiteral("entitySetDidChange"), QStringLiteral("hidden 2")}));
    // The loaded and the stored counts each drop by the two hidden photos.
    QCOMPARE(f.library().numberOfLoadedEntities(), 2u);
    QCOMPARE(f.library().numberOfStoredEntities(), 2u);
    QCOMPARE(f.entityNames(),
             (QStringList{QStringLiteral("IMG_3.JPG"), QStringLiteral("IMG_0.JPG")}));
    // pathhash holds md5Digest of the full path, and the two hidden rows sort by path as IMG_1
    // then IMG_2.
    QCOMPARE(f.db().query(QStringLiteral(
                 "SELECT pathhash FROM p_s_photostream_entity WHERE hidden = '1' ORDER BY path")),
             (QStringList{md5Digest(paths.at(1)), md5Digest(paths.at(2))}));

    // An empty request still answers, with hidden 0 and no list change.
    f.library().hideEntitiesWithPaths({});
    QCOMPARE(f.delegate.takeUntil(QStringLiteral("hidden")),
             QStringList{QStringLiteral("hidden 0")});
}

void TestPhotostreamAccess::clearDatabaseWaitsForQueuedWork()
{
    Fixture f;
    f.addPhoto(QStringLiteral("A"), QStringLiteral("IMG_1.JPG"), 1);
    f.library().scan();
    f.library().clearDatabase(); // queued behind the scan, never under it
    // The load is queued after the clear and finishes after the scan's own events.
    f.library().loadNextNumberOfEntities(10);
    f.delegate.takeUntil(QStringLiteral("initialScanDidFinish 1"));
    QCOMPARE(f.delegate.takeUntil(QStringLiteral("loadDidFinish")).last(),
             QStringLiteral("loadDidFinish 1"));
    // The database was wiped; the list in memory and its counters are the caller's to reset.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT count(*) FROM p_s_photostream_entity")),
             QStringLiteral("0"));
}

void TestPhotostreamAccess::missingFolderIsReported()
{
    QTemporaryDir dir;
    TestDatabase db;
    RecordingDelegate delegate;
    // An empty folder path.
    PSPhotostreamAccess library({QString(), db.path()});
    library.setDelegate(&delegate);
    library.scan();
    QCOMPARE(delegate.takeUntil(QStringLiteral("photostreamIsNotAvailable")),
             QStringList{QStringLiteral("photostreamIsNotAvailable")});
    // QTRY_COMPARE polls until the events settle, confirming nothing more arrives.
    QTRY_COMPARE(delegate.events,
                 QStringList{QStringLiteral("photostreamIsNotAvailable")}); // from the scan itself

    // The folder path ends in a slash but the folder does not exist; both scans are queued before
    // either runs.
    PSPhotostreamAccess unreadable({dir.filePath(QStringLiteral("absent/")), db.path()});
    RecordingDelegate second;
    unreadable.setDelegate(&second);
    unreadable.scan();
    unreadable.scan();
    // The first scan reports the folder missing and then finishes with no photos.
    QCOMPARE(second.takeUntil(QStringLiteral("scanDidFinish")),
             (QStringList{QStringLiteral("photostreamIsNotAvailable"),
                          QStringLiteral("scanDidFinish 0")}));
    // The folder is checked once per library; the second scan finds nothing and says so.
    QCOMPARE(
        second.takeUntil(QStringLiteral("scanDidFinish")),
        (QStringList{QStringLiteral("initialScanDidFinish 0"), QStringLiteral("scanDidFinish 0")}));
    // Neither library is left marked as scanning after its scans end.
    QVERIFY(!unreadable.scanning());
    QVERIFY(!library.scanning());
}

void TestPhotostreamAccess::pageQueryText()
{
    TestDatabase db;
    // tableCheck creates the table, so the query below has something to run against.
    PSPhotostreamEntity::staticRecordClass().tableCheck();
    StatementTrace trace;
    // Arguments after the sort column are 20 then 10, and the trace shows them as LIMIT 20, 10,
    // that is offset 20 and 10 rows: the third page of 10, rows 21 to 30 newest first.
    PSPhotostreamEntity::findSortedBy(QStringLiteral("timestamp"), 20, 10,
                                      QStringLiteral("WHERE hidden = 0"));
    QCOMPARE(
        trace.statements(),
        QStringList{QStringLiteral(
            "SELECT pk,* FROM p_s_photostream_entity WHERE hidden = 0 ORDER BY timestamp DESC LIMIT 20, 10")});
}

void TestPhotostreamAccess::pageQueryReadsTheDateIndex()
{
    TestDatabase db;
    // The table as builds before the index wrote it, with a row in it.
    db.execute(QStringLiteral(
        "CREATE TABLE p_s_photostream_entity (pk INTEGER PRIMARY KEY, path TEXT, pathhash TEXT, "
        "timestamp REAL, import_timestamp REAL, timestamp_original REAL, unread REAL, hidden "
        "TEXT)"));
    db.execute(QStringLiteral("INSERT INTO p_s_photostream_entity (pk, path, pathhash, hidden) "
                              "VALUES (1, '/sub/a/IMG_1.JPG', 'h', '0')"));
    // tableCheck adds the timestamp and hidden index to the existing table and keeps its row.
    PSPhotostreamEntity::staticRecordClass().tableCheck();
    QCOMPARE(db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                     "tbl_name = 'p_s_photostream_entity'")),
             QStringList{QStringLiteral("p_s_photostream_entity_timestamp_hidden")});
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM p_s_photostream_entity")),
             QStringLiteral("1"));
    // Deep pages walk the index from the offset; nothing sorts the table.
    const QString plan =
        db.query(QStringLiteral("EXPLAIN QUERY PLAN SELECT pk,* FROM p_s_photostream_entity "
                                "WHERE hidden!=1 ORDER BY timestamp DESC LIMIT 90000, 300"))
            .join(QLatin1Char(' '));
    QVERIFY2(plan.contains(QStringLiteral("p_s_photostream_entity_timestamp_hidden")) &&
                 !plan.contains(QStringLiteral("TEMP B-TREE")),
             qPrintable(plan));
}

void TestPhotostreamAccess::manyNewPhotosJoinTheListInSettledBatches()
{
    Fixture f;
    // Dated oldest first in listing order: each new photo belongs at the head of the list.
    constexpr int count = 300;
    // The zero-padded asset names give the listing order; i / 3 puts photos 0 to 2 on day 0 and
    // photos 297 to 299 on day 99.
    for (int i = 0; i < count; ++i)
        f.addPhoto(QStringLiteral("asset%1").arg(i, 3, 10, QLatin1Char('0')),
                   QStringLiteral("IMG_%1.JPG").arg(i), i / 3); // three photos share each date
    qsizetype listedBefore = 0;
    QStringList faults;
    // On every list change, the hook records a fault if the list got shorter or if any
    // neighbouring pair is out of the order that compare defines.
    f.delegate.onEntitySetDidChange = [&] {
        const QList<PSPhotostreamEntity::Pointer> list = f.library().entities();
        if (list.size() < listedBefore)
            faults << QStringLiteral("the list shrank");
        listedBefore = list.size();
        for (qsizetype i = 1; i < list.size(); ++i) {
            if (list.at(i - 1)->compare(*list.at(i)) > 0)
                faults << QStringLiteral("unsorted at %1 of %2").arg(i).arg(list.size());
        }
    };
    f.library().scan();
    const QStringList events = f.delegate.takeUntil(QStringLiteral("scanDidFinish"));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    QCOMPARE(events.last(), QStringLiteral("scanDidFinish %1").arg(count));
    // The last list change saw all 300 photos.
    QCOMPARE(listedBefore, count);

    // Progress only goes forward, and its last step always arrives.
    const QStringList progress = events.filter(QStringLiteral("progress "));
    // Progress starts at 0/1 and passes 0/300 once the listing has found every file.
    QCOMPARE(progress.first(), QStringLiteral("progress 0/1"));
    QVERIFY(progress.contains(QStringLiteral("progress 0/%1").arg(count)));
    QCOMPARE(progress.last(), QStringLiteral("progress %1/%2").arg(count - 1).arg(count));
    // The last progress step comes just before scanDidFinish.
    QCOMPARE(events.at(events.size() - 2),
             QStringLiteral("progress %1/%2").arg(count - 1).arg(count));
    qint64 lastStep = -1;
    // From after 0/300 on, each step must be larger than the one before.
    for (const QString &line :
         progress.mid(progress.indexOf(QStringLiteral("progress 0/%1").arg(count)) + 1)) {
        // The step is the number before the slash; for example, progress 42/300 gives 42/300 and
        // then 42.
        const qint64 step =
            line.section(QLatin1Char(' '), 1).section(QLatin1Char('/'), 0, 0).toLongLong();
        QVERIFY2(step > lastStep, qPrintable(line));
        lastStep = step;
    }

    // Newest first (photos that share a date keep the file system's listing order).
    const QStringList names = f.entityNames();
    // Day 99 holds IMG_297 to IMG_299, and any of them may come first, since same-date photos keep
    // listing order.
    QVERIFY2(QStringList({QStringLiteral("IMG_297.JPG"), QStringLiteral("IMG_298.JPG"),
                          QStringLiteral("IMG_299.JPG")})
                 .contains(names.first()),
             qPrintable(names.first()));
    QVERIFY2(QStringList({QStringLiteral("IMG_0.JPG"), QStringLiteral("IMG_1.JPG"),
                          QStringLiteral("IMG_2.JPG")})
                 .contains(names.last()),
             qPrintable(names.last()));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT count(*) FROM p_s_photostream_entity")),
             QString::number(count));
}

void TestPhotostreamAccess::hostileFolderIsScannedToTheEnd()
{
    Fixture f;
    QDir folder(f.folder());
    // Writes bytes under the folder, creating any parent folders first.
    const auto write = [&](const QString &relative, const QByteArray &bytes) {
        folder.mkpath(QFileInfo(relative).path());
        QVERIFY(PhotoFactory::writeBytes(folder.filePath(relative), bytes));
    };
    // The reference JPEG is dated 1 January 2016 at 09:00 local time; the photos that read
    // correctly must carry exactly this date.
    const QByteArray good = PhotoFactory::jpegBytes(
        QSize(40, 30), dated(QDateTime(QDate(2016, 1, 1), QTime(9, 0), Qt::LocalTime)));

    write(QStringLiteral("good/IMG_0001.JPG"), good);
    write(QStringLiteral("quotes/it's \"fine\" 100%.jpg"), good);
    write(QStringLiteral("newline/line\nbreak.jpg"), good);
    // An empty file, half of a JPEG, a run of a repeated byte, and a JPEG whose header declares a
    // huge size.
    write(QStringLiteral("empty/zero.jpg"), QByteArray());
    write(QStringLiteral("truncated/cut.jpg"), good.left(good.size() / 2));
    write(QStringLiteral("garbage/noise.jpg"), QByteArray(4096, '\x5a'));
    write(QStringLiteral("bomb/bomb.jpg"), PhotoFactory::jpegDeclaring(QSize(40000, 40000)));
    write(QStringLiteral("disguised/jpeg.png"), good); // a JPEG with a PNG name
    QByteArray badPng;
    {
        QTemporaryDir scratch;
        PhotoFactory::writePng(scratch.filePath(QStringLiteral("p.png")), QSize(8, 8));
        QFile png(scratch.filePath(QStringLiteral("p.png")));
        png.open(QIODevice::ReadOnly);
        badPng = png.readAll();
        badPng[badPng.size() - 5] =
            char(badPng.at(badPng.size() - 5) ^ 0xff); // breaks the IEND checksum
    }
    write(QStringLiteral("badpng/checksum.png"), badPng);
    // EXIF whose offsets point past the end and whose IFD points at itself.
    QByteArray lying = good;
    // The TIFF header starts 6 bytes after the Exif marker. If the marker were not found, indexOf
    // gives -1 and tiff becomes 5, which the check rejects.
    const qsizetype tiff = lying.indexOf("Exif\0\0", 0) + 6;
    QVERIFY(tiff > 6);
    lying.replace(tiff + 4, 4, QByteArray("\x00\x00\x00\x08", 4)); // IFD0 at 8: fine
    lying.replace(tiff + 8, 2, QByteArray("\xff\xff", 2)); // 65535 entries: runs off the end
    write(QStringLiteral("lying/offsets.jpg"), lying);
    QByteArray loop = good;
    loop.replace(tiff + 4, 4, QByteArray("\x00\x00\x00\x00", 4)); // IFD0 at the header itself
    write(QStringLiteral("loop/ifd.jpg"), loop);
    folder.mkpath(QStringLiteral("special"));
    // A named pipe with a photo's name, which a scanner that opened and read it could wait on.
    QCOMPARE(
        mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("special/pipe.jpg"))).constData(),
               0644),
        0);
    // A folder with a photo's name, and a symbolic link to a path that does not exist.
    folder.mkpath(QStringLiteral("special/folder.jpg"));
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("nowhere")),
                        folder.filePath(QStringLiteral("special/dangling.jpg"))));
    // A file with no photo extension where a folder might be expected; it does not count.
    write(QStringLiteral("file-instead-of-folder"), good);
    // A link back to the folder itself. A total of 12 leaves no room for photos reached a second
    // time through it.
    QVERIFY(QFile::link(folder.path(), folder.filePath(QStringLiteral("loop-link"))));
    // The file name is raw bytes that are not UTF-8; RawNamedFile creates it under exactly those
    // bytes, and decodeFileName gives the path the library is expected to report.
    const QByteArray latin1 =
        QFile::encodeName(folder.filePath(QStringLiteral("good/"))) + "caf\xe9.jpg";
    const RawNamedFile latin1Photo(latin1, good);
    QVERIFY(latin1Photo.ok());
    // The photos that must be read with their EXIF date: the plain one, the odd names, the JPEG
    // with a PNG name, and the raw-byte name.
    const QStringList goodPhotos{folder.filePath(QStringLiteral("good/IMG_0001.JPG")),
                                 folder.filePath(QStringLiteral("quotes/it's \"fine\" 100%.jpg")),
                                 folder.filePath(QStringLiteral("newline/line\nbreak.jpg")),
                                 folder.filePath(QStringLiteral("disguised/jpeg.png")),
                                 platform::decodeFileName(latin1)};

    LogCapture log;
    f.library().scan();
    // The long timeout gives room for the broken files.
    f.delegate.takeUntil(QStringLiteral("initialScanDidFinish"), 60000);
    // Every regular file with a photo's name gets a record (a broken one carries its file's date);
    // the pipe, the folder and the link named like photos do not.
    QCOMPARE(f.library().entities().size(), 12);
    const QDateTime date(QDate(2016, 1, 1), QTime(9, 0), Qt::LocalTime);
    const auto entities = f.library().entities();
    for (const QString &path : goodPhotos) {
        const auto found = std::find_if(entities.begin(), entities.end(),
                                        [&](const auto &photo) { return photo->path() == path; });
        QVERIFY2(found != entities.end(), qPrintable(path));
        QCOMPARE((*found)->timestamp(), date);
    }
    // Three log lines, one for each of the pipe, the folder and the dangling link named like
    // photos.
    QCOMPARE(log.lines().filter(QStringLiteral("not a regular file")).size(), 3);
}

void TestPhotostreamAccess::damagedPageHealsAndKeepsHiddenMarks()
{
    Fixture f;
    // 150 photos are enough rows to fill more than one page of the table.
    const int photos = 150;
    for (int i = 0; i < photos; ++i)
        f.addPhoto(QStringLiteral("asset%1").arg(i, 3, 10, QLatin1Char('0')),
                   QStringLiteral("IMG_%1.JPG").arg(i), i);
    f.library().scan();
    f.delegate.takeUntil(QStringLiteral("scanDidFinish"));
    // The first and the last row of the table are hidden; the damage lies between them.
    const QString first = f.db().scalar(
        QStringLiteral("SELECT path FROM p_s_photostream_entity ORDER BY pk LIMIT 1"));
    const QString last = f.db().scalar(
        QStringLiteral("SELECT path FROM p_s_photostream_entity ORDER BY pk DESC LIMIT 1"));
    f.library().hideEntitiesWithPaths({first, last});
    f.delegate.takeUntil(QStringLiteral("hidden 2"));
    // rootpage locates the table's B-tree in the file, so the damage can be aimed at one of its
    // leaves.
    const int root = f.db()
                         .scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = "
                                                "'p_s_photostream_entity'"))
                         .toInt();
    // The library is dropped and the database reopened before the file is damaged, so the damage
    // lands on the file itself.
    f.restart();
    // The return value is the number of rows lost with the damaged page.
    const int destroyed = DamagedDatabase::damageMiddleLeafOf(f.db().path(), root);
    QVERIFY(destroyed > 0);

    LogCapture log;
    f.library().scan();
    const QStringList events = f.delegate.takeUntil(QStringLiteral("scanDidFinish"));
    // Exactly the photos whose rows were on the damaged page are new again.
    QCOMPARE(events.last(), QStringLiteral("scanDidFinish %1").arg(destroyed));
    QVERIFY2(!log.lines().filter(QStringLiteral("is damaged (")).isEmpty(),
             qPrintable(log.lines().join(QLatin1Char('\n'))));
    QDir folder(QFileInfo(f.db().path()).absolutePath());
    // One copy of the damaged file is kept beside the database under a damaged- name.
    QCOMPARE(folder.entryList({QStringLiteral("*.damaged-*")}, QDir::Files).size(), 1);

    // Every photo has its row again, the hidden ones still hidden, and the index takes new rows.
    QCOMPARE(f.db().scalar(QStringLiteral("PRAGMA quick_check")), QStringLiteral("ok"));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT count(*) FROM p_s_photostream_entity")),
             QString::number(photos));
    QCOMPARE(f.db().query(QStringLiteral(
                 "SELECT path FROM p_s_photostream_entity WHERE hidden = '1' ORDER BY pk")),
             (QStringList{first, last}));
    // Day 400 makes this the newest photo; a scan that finds exactly 1 new photo shows the rebuilt
    // table and index accept new rows.
    f.addPhoto(QStringLiteral("later"), QStringLiteral("IMG_LATER.JPG"), 400);
    f.library().scan();
    QCOMPARE(f.delegate.takeUntil(QStringLiteral("scanDidFinish")).last(),
             QStringLiteral("scanDidFinish 1"));
    f.restart();
    // Asking for more than are stored loads everything visible: 150 minus 2 hidden plus 1 later
    // gives 149.
    f.library().loadNextNumberOfEntities(photos + 10);
    f.delegate.takeUntil(QStringLiteral("initialLoadDidFinish"));
    QCOMPARE(f.library().numberOfStoredEntities(), quint64(photos - 2 + 1));
    const QStringList names = f.entityNames();
    QVERIFY(!names.contains(QFileInfo(first).fileName()));
    QVERIFY(!names.contains(QFileInfo(last).fileName()));
}

void TestPhotostreamAccess::hidingTheSamePhotoTwiceCountsOnce()
{
    Fixture f;
    const QStringList paths = f.addScannedPhotos(4);
    // A double click: the second request is made before the first has run.
    f.library().hideEntitiesWithPaths({paths.at(1)});
    // The second request repeats the same path and names it twice.
    f.library().hideEntitiesWithPaths({paths.at(1), paths.at(1)});
    // The first request hides the photo and reports 1; the second finds it already hidden and
    // reports 0.
    QCOMPARE(f.delegate.takeUntil(QStringLiteral("hidden")).last(), QStringLiteral("hidden 1"));
    QCOMPARE(f.delegate.takeUntil(QStringLiteral("hidden")).last(), QStringLiteral("hidden 0"));
    // Only one photo left the list and the stored count.
    QCOMPARE(f.library().numberOfLoadedEntities(), 3u);
    QCOMPARE(f.library().numberOfStoredEntities(), 3u);
    QCOMPARE(f.entityNames().size(), 3);
}

void TestPhotostreamAccess::requestsDuringARunningLoadStand_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("loadEnds");
    QTest::addColumn<QString>("afterwards");
    // A reload to 20 during the load ends with loadDidFinish 20; a reset ends the running load and
    // a fresh load of 3 is then an initial load.
    QTest::newRow("reload") << QStringLiteral("reload") << QStringLiteral("loadDidFinish")
                            << QStringLiteral("loadDidFinish 20");
    QTest::newRow("reset") << QStringLiteral("reset") << QStringLiteral("loadDidFinish")
                           << QStringLiteral("initialLoadDidFinish 3");
}

void TestPhotostreamAccess::requestsDuringARunningLoadStand()
{
    QFETCH(QString, request);
    QFETCH(QString, loadEnds);
    QFETCH(QString, afterwards);
    Fixture f;
    f.addScannedPhotos(25);
    f.restart();
    f.library().loadNextNumberOfEntities(1); // ends by closing the database
    f.delegate.takeUntil(QStringLiteral("initialLoadDidFinish 1"));

    // The next load starts and waits for the other program; the request comes while it waits.
    OtherProgramHoldsTheDatabase other(f.db().path());
    f.library().loadNextNumberOfEntities(10);
    // QTRY_VERIFY polls until the load has begun and is waiting, so the request below meets a load
    // that is running.
    QTRY_VERIFY(f.library().loading());
    if (request == QLatin1String("reload")) {
        f.library().reloadUpToIndex(20);
    } else {
        f.library().resetLoadingCounter();
    }
    // Releasing the lock lets the waiting load go on.
    other.release();
    f.delegate.takeUntil(loadEnds);
    if (request == QLatin1String("reset")) {
        // After a reset, the loaded count stays at notYetLoaded even though the interrupted load
        // finished.
        QCOMPARE(f.library().numberOfLoadedEntities(), quint64(PSPhotostreamAccess::notYetLoaded));
        f.library().loadNextNumberOfEntities(3);
    }
    // The expected line is split at the space: loadDidFinish 20 gives the event name loadDidFinish
    // to wait for and 20 as the loaded count.
    QCOMPARE(f.delegate.takeUntil(afterwards.section(QLatin1Char(' '), 0, 0)).last(), afterwards);
    QCOMPARE(f.library().numberOfLoadedEntities(),
             afterwards.section(QLatin1Char(' '), 1).toULongLong());
}

void TestPhotostreamAccess::changingTheFolderRebuildsTheIndex()
{
    Fixture f;
    const QStringList old = f.addScannedPhotos(3);
    // IMG_0 is hidden and the file of IMG_2 is removed while the old index still holds both rows.
    f.library().hideEntitiesWithPaths({old.at(0)});
    f.delegate.takeUntil(QStringLiteral("hidden 1"));
    QFile::remove(old.at(2)); // a row of the old index whose file is gone

    // The new folder holds the old one, so the old photos' paths are in it again: the photo hidden
    // in the old folder's index shows in the new one, and the vanished one is gone for good.
    const QString parent = QDir::cleanPath(f.folder() + QStringLiteral("/.."));
    // Two new photos are dated 2 June 2019 and one year later, so top.jpg ends up newest.
    const QDateTime date(QDate(2019, 6, 2), QTime(9, 30));
    QDir(parent).mkpath(QStringLiteral("2019/06/02"));
    QVERIFY(PhotoFactory::writeJpeg(parent + QStringLiteral("/2019/06/02/day.jpg"), QSize(8, 8),
                                    dated(date)));
    QVERIFY(PhotoFactory::writeJpeg(parent + QStringLiteral("/top.jpg"), QSize(8, 8),
                                    dated(date.addYears(1))));
    bool changed = false;
    QString failure = QStringLiteral("not called");
    // The callback is given an empty reason on success.
    f.library().changePhotoFolder(PhotoFolder::chosen(parent), [&](const QString &why) {
        changed = true;
        failure = why;
    });
    QTRY_VERIFY(changed);
    QCOMPARE(failure, QString());
    // The old database file is removed along with its hidden marks.
    QVERIFY(!QFile::exists(f.db().path())); // the old index with its hidden marks
    QVERIFY(f.library().entities().isEmpty());
    QCOMPARE(f.library().numberOfStoredEntities(), 0u);
    // The new folder path is reported without a trailing slash.
    QCOMPARE(f.library().photostreamDirectoryPath(), parent);
    QVERIFY(!f.library().databaseExists());

    // The window's start over: no index yet, so a first scan.
    f.delegate.events.clear();
    f.library().loadNextNumberOfEntities(10);
    f.delegate.takeUntil(QStringLiteral("databaseDoesNotExist"));
    f.library().scan();
    // Four photos: the two new ones plus IMG_0 and IMG_1. IMG_0 shows again since the hidden mark
    // went with the old index, and IMG_2 stays gone.
    QCOMPARE(f.delegate.takeUntil(QStringLiteral("initialScanDidFinish")).last(),
             QStringLiteral("initialScanDidFinish 4"));
    QCOMPARE(f.entityNames(),
             (QStringList{QStringLiteral("top.jpg"), QStringLiteral("day.jpg"),
                          QStringLiteral("IMG_1.JPG"), QStringLiteral("IMG_0.JPG")}));
    QCOMPARE(
        f.db().query(QStringLiteral("SELECT count(*) FROM p_s_photostream_entity WHERE hidden=1")),
        QStringList{QStringLiteral("0")});
}
void TestPhotostreamAccess::indexOfAnotherFolderIsNotUsed()
{
    Fixture f;
    // Two photos are indexed for the fixture's folder in the default layout.
    f.addScannedPhotos(2);
    QTemporaryDir camera;
    QVERIFY(PhotoFactory::writeJpeg(camera.filePath(QStringLiteral("a.jpg")), QSize(8, 8)));
    // Each call restarts, builds a separate library, and starts a load. The wait for d ends at the
    // load's first event, which pagedLoading shows is databaseDoesExist or databaseDoesNotExist.
    const auto loadWith = [&](const PSPhotostreamAccess::Locations &locations) {
        f.restart();
        PSPhotostreamAccess library(locations);
        library.setDelegate(&f.delegate);
        library.loadNextNumberOfEntities(10);
        const QString outcome = f.delegate.takeUntil(QStringLiteral("d")).last();
        // The delegate is detached before this local library goes out of scope, leaving it for the
        // next library.
        library.setDelegate(nullptr);
        return outcome;
    };
    // The preference now names another folder: the phone cache's index is not shown for it.
    const PSPhotostreamAccess::Locations chosen{camera.path(), f.db().path(),
                                                PhotoFolder::Layout::Tree};
    QCOMPARE(loadWith(chosen), QStringLiteral("databaseDoesNotExist"));
    {
        // Scanning the chosen folder builds an index of its one photo in the same database file.
        f.restart();
        PSPhotostreamAccess library(chosen);
        library.setDelegate(&f.delegate);
        library.scan();
        f.delegate.takeUntil(QStringLiteral("initialScanDidFinish 1"));
        library.setDelegate(nullptr);
    }
    // The same folder again keeps its index; back to the phone's cache builds that one anew.
    QCOMPARE(loadWith(chosen), QStringLiteral("databaseDoesExist"));
    // Going back to the default folder with the default layout finds no index it can use.
    QCOMPARE(loadWith({f.folder(), f.db().path()}), QStringLiteral("databaseDoesNotExist"));
}

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this file.
QTEST_MAIN(TestPhotostreamAccess)
#include "tst_photostreamaccess.moc"
