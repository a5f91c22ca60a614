/*
 * Tests the SQLite instance manager from file creation to recovery. It checks creating and locking
 * the database file, closing and reopening it, waiting on another process that has the file open,
 * and refusing unusable paths without leaking descriptors. It also checks that unreadable or
 * damaged files are moved aside and that the /proc-based lister finds which processes hold a file.
 * The helpers in the anonymous namespace read the monotonic clock, count this process's
 * descriptors, probe a lock with flock, read and write whole files, and save a first TestItem.
 * Most tests build a TestDatabase and then drive SQLiteInstanceManager::sharedManager(), so each
 * check depends on the order of open, close, damage and reopen within its test. Two tests start
 * PERSISTENCE_HELPER as a second process.
 */
#include "TestRecords.h"
#include "common/DamagedDatabase.h"
#include "common/LogCapture.h"
#include "common/TestDatabase.h"

#include "persistence/LockFile.h"
#include "persistence/SQLiteInstanceManager.h"
#include "platform/ProcOpenFileLister.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

using namespace persistence;

namespace {

// Milliseconds from CLOCK_MONOTONIC, which wall-clock changes cannot move. The latency check
// subtracts a time printed by the helper, so that value only means something if it comes from the
// same clock.
qint64 monotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Nanoseconds are truncated, not rounded. For example, 5 s plus 250999999 ns gives 5000 + 250
    // = 5250 ms.
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Used only as a before/after difference within one test, so any constant offset in how the folder
// listing counts cancels out.
int openDescriptorCount()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   .size());
}

// True when some open file description holds the lock on the file.
bool isLockedByAnyone(const QString &path)
{
    // Opens a separate descriptor so the probe has its own open file description. A lock held
    // through any other description conflicts with it, including one held by this same process.
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened, for example a missing one, counts as not locked.
    if (fd < 0)
        return false;
    // Any flock failure counts as locked. On success the probe briefly holds the lock itself and
    // drops it when close releases the descriptor.
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return locked;
}

// A failed QVERIFY here only returns from this helper: the failure is recorded but the calling
// test keeps running.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Returns an empty array both for an empty file and for a file that cannot be opened.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns bare file names, not paths, of the regular files matching one wildcard pattern.
QStringList filesIn(const QString &folder, const QString &pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files);
}

// Passes only when the new record got key 1 and findByPK(1) returns the very same object. That
// shows the table started empty and the identity map holds this record.
bool canSaveARecord()
{
    auto item = std::make_shared<TestItem>();
    item->setName(QStringLiteral("fresh"));
    item->save();
    return item->pk() == 1 && TestItem::findByPK(1) == item;
}

// Makes a folder unwritable even for root, through the immutable attribute; undone on destruction.
class ImmutableFolder
{
public:
    // The flag ioctls need a descriptor, so the folder is opened read-only as a directory.
    explicit ImmutableFolder(const QString &path)
        : m_fd(open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        int flags = 0;
        // Reads the flags, ORs in FS_IMMUTABLE_FL and writes them back. The comma expression runs
        // the set only after a successful get, so m_set is true only when both ioctls succeed.
        m_set = m_fd >= 0 && ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                (flags |= FS_IMMUTABLE_FL, ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0);
    }
    ~ImmutableFolder()
    {
        int flags = 0;
        // Re-reads the current flags and clears only the immutable bit, leaving the others as they
        // are. Nothing is changed when the set never succeeded.
        if (m_set && ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
        }
        // The descriptor is closed even when setting the attribute failed.
        if (m_fd >= 0)
            close(m_fd);
    }
    bool isSet() const { return m_set; }

private:
    // Directory descriptor, or negative when the open failed.
    int m_fd;
    // True only after the immutable bit was actually set, which is the condition for undoing it.
    bool m_set = false;
};

} // namespace

class TestSQLiteInstanceManager : public QObject
{
    Q_OBJECT

private slots:
    void newFileIsCreatedWithPragmas();
    void closeAndReopen();
    void ownOpenFileDoesNotBlock();
    void waitsForOtherProcessAndWarns();
    void sharedInstanceDerivesNameFromProcess();
    void nonSharedInstanceNeedsName();
    void emptyPathIsRejectedByLister();
    void unusablePathFailsCleanly_data();
    void unusablePathFailsCleanly();
    void emptyFileIsAFreshDatabase();
    void unreadableDatabaseIsMovedAside_data();
    void unreadableDatabaseIsMovedAside();
    void deleteDatabaseStartsOver();
    void freshFileForgetsWhatTheProcessKnew();
    void damageSeenByAStatementIsCheckedAtTheNextOpen();
    void procListerMatchesDeviceAndInode();
};

void TestSQLiteInstanceManager::newFileIsCreatedWithPragmas()
{
    TestDatabase db;
    QVERIFY(!QFile::exists(db.path()));
    // The file appears only at the first database() call, not when TestDatabase is built.
    QVERIFY(SQLiteInstanceManager::sharedManager().database());
    QVERIFY(QFile::exists(db.path()));
    SQLiteInstanceManager::sharedManager().executeUpdateSQL(QStringLiteral("CREATE TABLE t (x)"));
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA auto_vacuum")), QStringLiteral("1"));
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA encoding")), QStringLiteral("UTF-8"));
}

void TestSQLiteInstanceManager::closeAndReopen()
{
    TestDatabase db;
    SQLiteInstanceManager &manager = SQLiteInstanceManager::sharedManager();
    QVERIFY(manager.database());
    // The manager's lock is on a sibling file named after the database path plus ".lock". The lock
    // is held while the manager is open and released on close.
    QVERIFY(isLockedByAnyone(db.path() + QStringLiteral(".lock")));
    QVERIFY(manager.closeDatabase());
    QVERIFY(!manager.isOpen());
    QVERIFY(!isLockedByAnyone(db.path() + QStringLiteral(".lock")));
    // database() reopens a closed manager and takes the lock again.
    QVERIFY(manager.database());
    QVERIFY(manager.isOpen());
    QVERIFY(manager.closeDatabase());
    QVERIFY(manager.closeDatabase()); // closing a closed manager is harmless
}

void TestSQLiteInstanceManager::ownOpenFileDoesNotBlock()
{
    TestDatabase db;
    // An empty file is written first so there is something to hold open.
    writeFile(db.path(), QByteArray());
    QFile own(db.path());
    QVERIFY(own.open(QIODevice::ReadOnly)); // this process is the only holder: no wait
    QVERIFY(SQLiteInstanceManager::sharedManager().database());
}

void TestSQLiteInstanceManager::waitsForOtherProcessAndWarns()
{
    TestDatabase db;
    writeFile(db.path(), QByteArray());
    // Warnings every second instead of every ten, so the test sees two of them in under 3 s.
    const LockFile quickWarnings(
        std::make_shared<platform::ProcOpenFileLister>(),
        LockFile::Timing{std::chrono::milliseconds(200), std::chrono::milliseconds(1000)});
    SQLiteInstanceManager &manager = SQLiteInstanceManager::sharedManager();
    manager.setLockFile(&quickWarnings);

    QProcess holder;
    // The helper holds the file for 2700, which is past two one-second warning intervals of the
    // quick timing but short of a third.
    holder.start(QStringLiteral(PERSISTENCE_HELPER),
                 {QStringLiteral("hold"), db.path(), QStringLiteral("2700")});
    // Waiting for "held" makes sure the other process has the file open before database() starts.
    // Otherwise the open could succeed without any wait.
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
    const qint64 holderPid = holder.processId();

    LogCapture log;
    // Blocks here, polling every 200 ms, until the helper closes the file.
    QVERIFY(manager.database());
    const qint64 openedAt = monotonicMilliseconds();
    manager.setLockFile(nullptr);
    QVERIFY(holder.waitForFinished(10000));
    const QByteArray closedLine = holder.readAll().trimmed();
    QVERIFY2(closedLine.startsWith("closed "), closedLine.constData());
    // mid(7) skips the seven characters of "closed " to get the helper's close time. For example,
    // a close at 10000 and an open at 10150 give a latency of 150, inside the allowed 0 to 400.
    const qint64 latency = openedAt - closedLine.mid(7).toLongLong();
    qInfo("opened %lld ms after the other process closed the file", latency);
    // Polled every 200 ms; the margin absorbs a busy machine.
    QVERIFY2(latency >= 0 && latency <= 400, qPrintable(QString::number(latency)));

    // Built from the helper's own pid, the only process expected to block.
    const QString pids = QStringLiteral("1 blocking PIDs, {(%1)}").arg(holderPid);
    // Exactly three lines in this order: the main-thread warning once, then one line per elapsed
    // warning interval.
    QCOMPARE(
        log.lines(),
        (QStringList{
            QStringLiteral(
                "WARNING: Blocking main thread in waitForExclusiveAccessAtFileWithPath:"),
            QStringLiteral(
                "WARNING: Waiting for file access at path '../test.sqlite3' for more than 10s (%1)")
                .arg(pids),
            QStringLiteral(
                "WARNING: Waiting for file access at path '../test.sqlite3' for more than 20s (%1)")
                .arg(pids),
        }));
}

void TestSQLiteInstanceManager::sharedInstanceDerivesNameFromProcess()
{
    // With XDG_DATA_HOME pointed at a fresh folder, the helper prints the shared manager's path.
    // That path must be this exact file directly inside the folder.
    QTemporaryDir dataHome;
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.path());
    helper.setProcessEnvironment(environment);
    helper.start(QStringLiteral(PERSISTENCE_HELPER), {QStringLiteral("name")});
    QVERIFY(helper.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(helper.readAllStandardOutput().trimmed()),
             dataHome.filePath(QStringLiteral("photoagent.sqlite3")));
}

void TestSQLiteInstanceManager::nonSharedInstanceNeedsName()
{
    LogCapture diagnostics(platform::SystemLog::Flavour::Application);
    // A default-constructed manager has no path, so database() returns null and logs the message
    // checked below instead of opening anything.
    SQLiteInstanceManager manager;
    QCOMPARE(manager.databaseFilepath(), QString());
    QVERIFY(!manager.database());
    QVERIFY(diagnostics.lines().contains(
        QStringLiteral("You must specify a databaseName for non-shared instances")));

    QTemporaryDir dir;
    // named is declared after dir, so it is destroyed first and the folder is removed only after
    // this manager has let go of its file.
    SQLiteInstanceManager named;
    named.setDatabaseFilepath(dir.filePath(QStringLiteral("own.sqlite3")));
    QVERIFY(named.database());
    QVERIFY(named.closeDatabase());
}

void TestSQLiteInstanceManager::emptyPathIsRejectedByLister()
{
    LogCapture diagnostics(platform::SystemLog::Flavour::Application);
    // An empty path is refused before any lookup: the result is empty and the parameter check is
    // logged as the only line.
    QVERIFY(!LockFile::shared().pidsAccessingPath(QString()));
    QCOMPARE(diagnostics.lines(), QStringList{QStringLiteral(
                                      "Invalid parameter not satisfying: path && [path length]")});
}

void TestSQLiteInstanceManager::unusablePathFailsCleanly_data()
{
    // Each setup entry has the form "kind:target", with target taken relative to the test folder.
    // An empty setup prepares nothing, so the "missing" folder really is missing.
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("setup");
    QTest::newRow("missing folder") << "missing/db.sqlite3"
                                    << "";
    QTest::newRow("file where a folder is expected") << "afile/db.sqlite3"
                                                     << "file:afile";
    QTest::newRow("database path is a folder") << "folder.sqlite3"
                                               << "folder:folder.sqlite3";
    QTest::newRow("unwritable folder") << "locked/db.sqlite3"
                                       << "readonly:locked";
}

void TestSQLiteInstanceManager::unusablePathFailsCleanly()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, setup);
    TestDatabase db;
    // For example, "readonly:locked" gives the kind "readonly" and the target folder/locked.
    const QString kind = setup.section(QLatin1Char(':'), 0, 0);
    const QString target = QDir(db.folder()).filePath(setup.section(QLatin1Char(':'), 1));
    std::unique_ptr<ImmutableFolder> immutable;
    if (kind == QLatin1String("file"))
        writeFile(target, "not a folder");
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(target));
    else if (kind == QLatin1String("readonly")) {
        QVERIFY(QDir().mkpath(target));
        if (geteuid() == 0) { // permissions do not stop root; the immutable attribute does
            immutable = std::make_unique<ImmutableFolder>(target);
            if (!immutable->isSet())
                QSKIP("this file system cannot make a folder immutable");
        } else {
            // Owner read and execute only: the folder can be listed but no file can be created in
            // it.
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
    }

    SQLiteInstanceManager &manager = SQLiteInstanceManager::sharedManager();
    manager.setDatabaseFilepath(QDir(db.folder()).filePath(relativePath));
    // Capture starts after setup, so only messages from the failing opens are checked.
    LogCapture diagnostics(platform::SystemLog::Flavour::Application);
    // Counted after setup and log capture, so only descriptors left behind by the two database()
    // calls could change it.
    const int descriptorsBefore = openDescriptorCount();
    QVERIFY(!manager.database());
    QVERIFY(!manager.database()); // each call tries again, and fails again cleanly
    // An unchanged count means neither failed attempt leaked a descriptor, whether for the
    // database or the lock file.
    QCOMPARE(openDescriptorCount(), descriptorsBefore);
    QVERIFY(!manager.isOpen());
    QVERIFY(!diagnostics.lines().isEmpty());
    QVERIFY2(diagnostics.lines().first().startsWith(
                 QStringLiteral("Failed to open database with message '")),
             qPrintable(diagnostics.lines().first()));
    // A failed open also releases or never takes the lock on the sibling lock file.
    QVERIFY(!isLockedByAnyone(manager.databaseFilepath() + QStringLiteral(".lock")));
}

void TestSQLiteInstanceManager::emptyFileIsAFreshDatabase()
{
    TestDatabase db;
    // A zero-byte file is treated as a new database rather than as an unreadable one.
    writeFile(db.path(), QByteArray());
    QVERIFY(canSaveARecord());
    // No file was moved aside for the empty file.
    QCOMPARE(filesIn(db.folder(), QStringLiteral("*.unreadable-*")), QStringList());
}

void TestSQLiteInstanceManager::unreadableDatabaseIsMovedAside_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("not a database") << "text";
    QTest::newRow("damaged schema page") << "schema";
}

void TestSQLiteInstanceManager::unreadableDatabaseIsMovedAside()
{
    QFETCH(QString, damage);
    TestDatabase db;
    QByteArray original;
    if (damage == QLatin1String("text")) {
        // A plain-text file far larger than SQLite's 100-byte header, written by the check at 331.
        original = QByteArray("These are somebody's notes, not a database.\n").repeated(200);
    } else {
        // The schema case starts from a real database with one table and one row, then corrupts it
        // on disk.
        db.execute(
            QStringLiteral("CREATE TABLE photos (path TEXT); INSERT INTO photos VALUES ('a.jpg')"));
        original = readFile(db.path());
        // Overwrite the schema page's b-tree header that follows the 100-byte file header.
        original.replace(100, 8, QByteArray(8, '\x7f'));
        writeFile(db.path(), original);
    }
    if (damage == QLatin1String("text"))
        writeFile(db.path(), original);

    // Capture starts after the damage is in place, so the lines checked come from the open that
    // finds it.
    LogCapture diagnostics(platform::SystemLog::Flavour::Application);
    // The save succeeding with key 1 shows a fresh database took the unreadable file's place.
    QVERIFY(canSaveARecord());
    // Exactly one sibling named test.sqlite3.unreadable-<suffix> must exist.
    const QStringList aside = filesIn(db.folder(), QStringLiteral("test.sqlite3.unreadable-*"));
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readFile(QDir(db.folder()).filePath(aside.first())), original); // kept, byte for byte
    // The last diagnostic line must name the file the damaged content was moved to.
    QVERIFY(diagnostics.lines().size() >= 2);
    QVERIFY(diagnostics.lines().last().contains(aside.first()));
}

void TestSQLiteInstanceManager::freshFileForgetsWhatTheProcessKnew()
{
    // A long-lived process: its table was checked and its records are in the identity map when
    // the file turns out unreadable at the next open.
    TestDatabase db;
    auto old = std::make_shared<TestItem>();
    old->setName(QStringLiteral("old"));
    QVERIFY(old->save());
    // Closing first means the next save reopens the file and finds it unreadable.
    SQLiteInstanceManager::sharedManager().closeDatabase();
    writeFile(db.path(), QByteArray("not a database any more\n").repeated(100));

    auto fresh = std::make_shared<TestItem>();
    fresh->setName(QStringLiteral("fresh"));
    QVERIFY(fresh->save()); // the table is checked again in the new file
    // Keys start over in the new file, so the fresh record also gets key 1.
    QCOMPARE(fresh->pk(), 1);
    // The identity map entry for key 1 now points to fresh, so nothing of old is served for that
    // key.
    QCOMPARE(SQLitePersistentObject::registeredObject(QStringLiteral("TestItem-1")),
             RecordPointer(fresh));
    QCOMPARE(db.query(QStringLiteral("SELECT pk, name FROM test_item")),
             QStringList{QStringLiteral("1|fresh")});
}

void TestSQLiteInstanceManager::damageSeenByAStatementIsCheckedAtTheNextOpen()
{
    TestDatabase db;
    // Each name repeats its text eight times, for example "item 5 " eight times is 56 characters.
    // With 300 rows the table spans several leaf pages, so there is a middle leaf to damage.
    for (int i = 0; i < 300; ++i) {
        auto item = std::make_shared<TestItem>();
        item->setName(QStringLiteral("item %1 ").arg(i).repeated(8));
        QVERIFY(item->save());
    }
    // The table's root page lets the damage helper walk the table's b-tree to find a leaf.
    const int root =
        db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'test_item'"))
            .toInt();
    db.reopenAsNewProcess();
    QVERIFY(SQLiteInstanceManager::sharedManager().database());
    // Closing after a normal open marks the file as sound, which is what lets the next open skip
    // its check.
    SQLiteInstanceManager::sharedManager().closeDatabase(); // closed sound, as a pass ends
    // Damage that leaves the file's size and time alone, as a failing disk does.
    const int destroyed =
        DamagedDatabase::damageMiddleLeafOf(db.path(), root, /*keepModificationTime=*/true);
    QVERIFY(destroyed > 0);

    // The open skips the check for the file it closed sound; the statement that meets the damage
    // has the next open check it.
    LogCapture log;
    QVERIFY(TestItem::allObjects().size() < 300 - destroyed); // the read ends at the damage
    // The statement that met the damage moved nothing aside by itself.
    QCOMPARE(filesIn(db.folder(), QStringLiteral("*.damaged-*")), QStringList());
    SQLiteInstanceManager::sharedManager().closeDatabase();
    db.reopenAsNewProcess();
    // After the checked reopen, exactly the rows outside the damaged leaf remain. For example, 20
    // destroyed rows leave 280.
    QCOMPARE(TestItem::count(), 300 - destroyed);
    // The checked reopen keeps exactly one copy of the damaged file beside it.
    QCOMPARE(filesIn(db.folder(), QStringLiteral("*.damaged-*")).size(), 1);
    QVERIFY(!log.lines().filter(QStringLiteral("is damaged (")).isEmpty());
}

void TestSQLiteInstanceManager::deleteDatabaseStartsOver()
{
    TestDatabase db;
    QVERIFY(canSaveARecord());
    // Deleting removes the file and clears the identity map, so key 1 is no longer registered.
    SQLiteInstanceManager::sharedManager().deleteDatabase();
    QVERIFY(!QFile::exists(db.path()));
    QVERIFY(!SQLitePersistentObject::registeredObject(QStringLiteral("TestItem-1")));
    // Passes only if the table is created again and a new record gets key 1.
    QVERIFY(canSaveARecord()); // the table is checked again and keys start over
}

void TestSQLiteInstanceManager::procListerMatchesDeviceAndInode()
{
    QTemporaryDir root;
    const QString target = root.filePath(QStringLiteral("target.sqlite3"));
    const QString other = root.filePath(QStringLiteral("other"));
    writeFile(target, "x");
    writeFile(other, "y");
    QVERIFY(QFile::link(target, root.filePath(QStringLiteral("alias.sqlite3"))));
    // Builds a fake proc tree: each pid folder gets an fd folder whose entries are symlinks to the
    // files that pid holds.
    const auto addFd = [&](const QString &pid, const QString &fd, const QString &pointsTo) {
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("proc/%1/fd").arg(pid))));
        QVERIFY(QFile::link(pointsTo, root.filePath(QStringLiteral("proc/%1/fd/%2").arg(pid, fd))));
    };
    addFd(QStringLiteral("123"), QStringLiteral("3"), target);
    addFd(QStringLiteral("123"), QStringLiteral("4"), other);
    // Pid 456 holds target only through alias.sqlite3, a symlink to it, so only a match on the
    // file it resolves to can find it.
    addFd(QStringLiteral("456"), QStringLiteral("7"),
          root.filePath(QStringLiteral("alias.sqlite3")));
    // Pid 789 holds only the other file and must not appear.
    addFd(QStringLiteral("789"), QStringLiteral("5"), other);
    addFd(QStringLiteral("self"), QStringLiteral("3"), target);        // not a process id
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("proc/999")))); // no fd folder to read

    const platform::ProcOpenFileLister lister(root.filePath(QStringLiteral("proc")));
    // Exactly pids 123 and 456. Pid 789 does not match, "self" is not a number and 999 has no fd
    // folder.
    QCOMPARE(lister.pidsAccessingPath(target), (QSet<pid_t>{123, 456}));
    // Asking through the alias resolves to the same file and gives the same two pids.
    QCOMPARE(lister.pidsAccessingPath(root.filePath(QStringLiteral("alias.sqlite3"))),
             (QSet<pid_t>{123, 456}));
    // A missing path gives an empty result rather than an empty set of pids.
    QVERIFY(!lister.pidsAccessingPath(root.filePath(QStringLiteral("missing"))));
    // A proc root that does not exist also gives an empty result.
    QVERIFY(!platform::ProcOpenFileLister(root.filePath(QStringLiteral("noproc")))
                 .pidsAccessingPath(target));
}

QTEST_GUILESS_MAIN(TestSQLiteInstanceManager)
#include "tst_sqliteinstancemanager.moc"
