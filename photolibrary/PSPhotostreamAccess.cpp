#include "photolibrary/PSPhotostreamAccess.h"

#include "persistence/KeyRun.h"
#include "persistence/RecordQueries.h"
#include "persistence/SQLiteInstanceManager.h"
#include "persistence/SQLitePersistentObject.h"
#include "persistence/SQLiteSavepoint.h"
#include "persistence/SQLiteStatement.h"
#include "photolibrary/DeliveryThrottle.h"
#include "photolibrary/DirectoryLocations.h"
#include "photolibrary/ExifReader.h"
#include "photolibrary/MD5Digest.h"
#include "photolibrary/MetadataPrefetch.h"
#include "photolibrary/PSPhotostreamDelegate.h"
#include "photolibrary/PhotoFolderScanner.h"
#include "platform/FileNameCodec.h"
#include "platform/SystemLog.h"

#include <QBitArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

using persistence::SQLiteInstanceManager;

namespace photolibrary {

namespace {

const QString applicationSupportName = QStringLiteral("me.tessaly.glimmerfold");
const QString databaseFileName = QStringLiteral("me.tessaly.glimmerfold.db.sqlite3");

SQLiteInstanceManager &manager()
{
    return SQLiteInstanceManager::sharedManager();
}

// Answers whether photo files still exist. Paths inside the photo folder are looked up relative
// to it, so the kernel walks the last few names of each path rather than all of them from the
// root: checking every listed photo after each page is then a fraction of the page's cost.
class ExistenceCheck
{
public:
    explicit ExistenceCheck(const QString &folder)
        : m_prefix(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'))
        , m_folder(open(platform::encodeFileName(m_prefix).constData(),
                        O_PATH | O_DIRECTORY | O_CLOEXEC))
    {}
    ~ExistenceCheck()
    {
        if (m_folder >= 0)
            close(m_folder);
    }
    ExistenceCheck(const ExistenceCheck &) = delete;
    ExistenceCheck &operator=(const ExistenceCheck &) = delete;

    bool exists(const QString &path) const
    {
        struct stat info
        {
        };
        if (m_folder >= 0 && path.startsWith(m_prefix) && path.size() > m_prefix.size()) {
            const QByteArray relative = platform::encodeFileName(path.mid(m_prefix.size()));
            return fstatat(m_folder, relative.constData(), &info, 0) == 0;
        }
        return stat(platform::encodeFileName(path).constData(), &info) == 0;
    }

private:
    const QString m_prefix;
    const int m_folder;
};

// The file's creation (birth) time where the file system keeps one, else its last change.
QDateTime creationDate(const QString &path)
{
    struct statx info
    {
    };
    if (statx(AT_FDCWD, platform::encodeFileName(path).constData(), AT_SYMLINK_NOFOLLOW,
              STATX_BTIME | STATX_MTIME, &info) != 0)
        return {};
    const statx_timestamp &time = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000);
}

// The path hashes of every stored photo, hidden ones included, read once per scan pass.
QSet<QString> storedPathHashes()
{
    PSPhotostreamEntity::staticRecordClass().tableCheck();
    QSet<QString> hashes;
    persistence::SQLiteStatement statement(
        manager().database(), QStringLiteral("SELECT pathhash FROM %1")
                                  .arg(PSPhotostreamEntity::staticRecordClass().tableName()));
    while (statement.next())
        hashes.insert(statement.columnText(0));
    return hashes;
}

// A folder at `path`, links followed.
bool isDirectory(const QString &path)
{
    struct stat info
    {
    };
    return !path.isEmpty() && stat(platform::encodeFileName(path).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode);
}

bool newerFirst(const PSPhotostreamEntity::Pointer &a, const PSPhotostreamEntity::Pointer &b)
{
    return a->compare(*b) < 0;
}

} // namespace

PSPhotostreamAccess::Locations PSPhotostreamAccess::Locations::standard()
{
    Locations locations;
    const PhotoFolder photos = PhotoFolder::fromPreferences();
    locations.photostreamDirectoryPath = photos.path;
    locations.layout = photos.layout;
    if (const auto folder = DirectoryLocations::applicationSupportDirectoryWithApplicationName(
            applicationSupportName))
        locations.databasePath = QStringLiteral("%1/%2").arg(*folder, databaseFileName);
    return locations;
}

PSPhotostreamAccess::PSPhotostreamAccess(Locations locations)
    : m_databasePath(std::move(locations.databasePath))
    , m_folder(locations.photoFolder())
{
    // Never a database named after the process: without our own folder there is none.
    manager().setDatabaseFilepath(m_databasePath, SQLiteInstanceManager::PathFallback::None);
    // Opened once to find or create the file, and closed at once: a connection left open while
    // nothing runs would keep the other program waiting for its turn.
    m_queue.enqueue([this] {
        keepIndexToFolder(photoFolder());
        manager().database();
        manager().closeDatabase();
    });
}

PSPhotostreamAccess::~PSPhotostreamAccess() = default;

PSPhotostreamAccess &PSPhotostreamAccess::sharedInstance()
{
    static auto *instance = new PSPhotostreamAccess; // lives until the process ends
    return *instance;
}

void PSPhotostreamAccess::setDelegate(PSPhotostreamDelegate *delegate)
{
    m_delegate = delegate;
}

template<typename Call>
void PSPhotostreamAccess::notify(Call call)
{
    m_queue.deliver([this, call] {
        if (m_delegate)
            call(*m_delegate);
    });
}

template<typename Call>
void PSPhotostreamAccess::notifyAndWait(Call call)
{
    m_queue.deliverAndWait([this, call] {
        if (m_delegate)
            call(*m_delegate);
    });
}

QString PSPhotostreamAccess::photostreamDirectoryPath() const
{
    std::lock_guard lock(m_stateMutex);
    return m_folder.path;
}

PhotoFolder PSPhotostreamAccess::photoFolder() const
{
    std::lock_guard lock(m_stateMutex);
    return m_folder;
}

QUrl PSPhotostreamAccess::photostreamDirectoryURL() const
{
    const QString path = photostreamDirectoryPath();
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

bool PSPhotostreamAccess::photostreamDirectoryExists() const
{
    return isDirectory(photostreamDirectoryPath());
}

bool PSPhotostreamAccess::photostreamDirectoryAccess()
{
    m_haveCheckedReadAccess = true;
    const QString path = photostreamDirectoryPath();
    QDir folder(path);
    if (path.isEmpty() || !folder.exists() || !folder.isReadable()) {
        notify([](PSPhotostreamDelegate &d) { d.photostreamIsNotAvailable(); });
        return false;
    }
    return true;
}

PSPhotostreamAccess::DirectoryState PSPhotostreamAccess::probeDirectory(const QString &path)
{
    if (!isDirectory(path))
        return DirectoryState::Missing;
    return QDir(path).isReadable() ? DirectoryState::Usable : DirectoryState::Unreadable;
}

void PSPhotostreamAccess::lookAtPhotostreamDirectory(QObject *context,
                                                     std::function<void(DirectoryState)> done)
{
    QPointer<QObject> receiver(context);
    // Detached: a look stuck on a dead drive must not hold up the process's end either. It
    // touches nothing of this object, which may be gone when the drive answers.
    std::thread([receiver, probe = m_directoryProbe, path = photostreamDirectoryPath(),
                 done = std::move(done)]() mutable {
        const DirectoryState state = probe(path);
        QCoreApplication *const application = QCoreApplication::instance();
        if (!application)
            return; // the program has ended meanwhile
        QMetaObject::invokeMethod(
            application,
            [receiver, state, done = std::move(done)] {
                if (receiver)
                    done(state);
            },
            Qt::QueuedConnection);
    }).detach();
}

bool PSPhotostreamAccess::acceptDirectoryState(DirectoryState state)
{
    m_haveCheckedReadAccess = true;
    if (state == DirectoryState::Usable)
        return true;
    notify([](PSPhotostreamDelegate &d) { d.photostreamIsNotAvailable(); });
    return false;
}

void PSPhotostreamAccess::checkForReadAccessCheck()
{
    if (!m_haveCheckedReadAccess)
        photostreamDirectoryAccess();
}

void PSPhotostreamAccess::scan()
{
    checkForReadAccessCheck();
    m_queue.enqueue([this] { detachableSynchronousScan(); });
}

void PSPhotostreamAccess::detachableSynchronousScan()
{
    {
        std::lock_guard lock(m_stateMutex);
        m_scanning = true;
    }
    const PhotoFolder folder = photoFolder();
    if (folder.path.isEmpty()) {
        {
            std::lock_guard lock(m_stateMutex);
            m_scanning = false; // a scan that cannot start is not running
        }
        notify([](PSPhotostreamDelegate &d) { d.photostreamIsNotAvailable(); });
        return;
    }

    // Without a usable database nothing could be stored, so nothing may be reported as new.
    if (!manager().database()) {
        platform::SystemLog::failure(
            QStringLiteral("The scan stopped: there is no usable database (%1).")
                .arg(databaseProblem()));
        {
            std::lock_guard lock(m_stateMutex);
            m_scanning = false;
        }
        notify([](PSPhotostreamDelegate &d) { d.scanDidFinish(0); });
        manager().closeDatabase();
        return;
    }

    const std::optional<qint64> announceAfter = prepareAnnouncementMarker();

    // Collect.
    // Progress reaches the delegate at most once per frame, and always its last step: a folder of
    // 100,000 photos must not queue 100,000 deliveries for the main thread.
    DeliveryThrottle collectProgress;
    qint64 deliveredCount = -1;
    const PhotoFolderScanner::Result collected =
        PhotoFolderScanner::collect(folder, [&](qint64 count) {
            if (!collectProgress.due())
                return;
            deliveredCount = count;
            notify([count](PSPhotostreamDelegate &d) { d.scanProgressChanged(0, count); });
        });
    if (const qint64 count = collected.paths.size(); count > 0 && deliveredCount != count)
        notify([count](PSPhotostreamDelegate &d) { d.scanProgressChanged(0, count); });
    if (collected.folderError)
        platform::SystemLog::agent(
            QStringLiteral("Error while scanning folder, please contact the developer. %1")
                .arg(*collected.folderError));
    for (const QString &skipped : collected.skipped)
        platform::SystemLog::agent(
            QStringLiteral("Skipped a file that is not a regular file: %1").arg(skipped));
    for (const QString &unreadable : collected.unreadableFolders)
        platform::SystemLog::agent(
            QStringLiteral("Skipped a folder that cannot be read: %1").arg(unreadable));
    if (!collected.tooDeep.isEmpty())
        platform::SystemLog::agent(
            QStringLiteral("Skipped %1 folders more than %2 levels below the photo folder, such as "
                           "%3.")
                .arg(collected.tooDeep.size())
                .arg(PhotoFolder::treeDepth)
                .arg(collected.tooDeep.first()));

    // Import. One transaction for the whole pass: the database lock already makes this pass the
    // only writer, and a crash rolls it back for the next scan to redo. Only photos whose rows were
    // stored and committed count as new.
    qint64 added = 0;
    {
        const QSet<QString> known = storedPathHashes();
        sqlite3 *db = manager().database();
        persistence::SQLiteSavepoint transaction(db);
        // Inside the pass's transaction only the first new photo reads the key counter back.
        const persistence::KeyRun keys(manager());
        const qint64 total = collected.paths.size();
        // New photos join the list in batches, at most one per frame: the list is settled before
        // each set-changed report, and neither the merging nor the reports grow with the square of
        // the number of photos. The first new photo and the last of the pass go at once.
        QList<PSPhotostreamEntity::Pointer> arrived;
        DeliveryThrottle setChanges;
        DeliveryThrottle importProgress;
        const auto deliverArrived = [&] {
            QElapsedTimer merging;
            merging.start();
            insertSorted(std::exchange(arrived, {}));
            // Merging moves the whole list: keep it under a twentieth of the pass however long
            // the list grows.
            setChanges.holdOff(merging.nsecsElapsed() * 20);
            notify([](PSPhotostreamDelegate &d) { d.entitySetDidChange(); });
        };
        // The new photos' metadata is read on the other cores while this thread stores the
        // photos before them.
        QBitArray isNew(total);
        QStringList newPaths;
        QStringList newHashes;
        for (qint64 index = 0; index < total; ++index) {
            QString hash = md5Digest(collected.paths.at(index));
            if (!known.contains(hash)) {
                isNew.setBit(index);
                newPaths.append(collected.paths.at(index));
                newHashes.append(std::move(hash));
            }
        }
        MetadataPrefetch metadata(std::move(newPaths), &PSPhotostreamAccess::exifDictionaryForPath);
        for (qint64 index = 0, newIndex = 0; index < total; ++index) {
            const QString &path = collected.paths.at(index);
            if (isNew.testBit(index)) {
                const QString hash = newHashes.at(newIndex++);
                const PSPhotostreamEntity::Pointer photo = PSPhotostreamEntity::withPath(path);
                photo->setPathhash(hash);
                photo->setImportTimestamp(QDateTime::currentDateTime());
                photo->setHidden(false);
                photo->injectPropertiesFromEXIFDictionary(metadata.next());
                if (!photo->timestamp().isValid()) {
                    const QDateTime created = creationDate(path);
                    photo->setTimestamp(created);
                    photo->setTimestampOriginal(created);
                }
                if (!photo->save()) {
                    // A full disk or a damaged file: the photos after this one would fail alike.
                    platform::SystemLog::failure(
                        QStringLiteral("The scan stopped at '%1': it could not be stored (%2).")
                            .arg(path, persistence::lastErrorMessage(db)));
                    PSPhotostreamEntity::unregisterObject(photo.get());
                    break;
                }
                ++added;
                arrived.append(photo);
            }
            const bool last = index + 1 == total;
            if (!arrived.isEmpty() && (last || setChanges.due()))
                deliverArrived();
            if (last || importProgress.due()) {
                notify([index, total](PSPhotostreamDelegate &d) {
                    d.scanProgressChanged(index, total);
                });
            }
        }
        if (!arrived.isEmpty()) // the pass stopped early: what it stored is listed all the same
            deliverArrived();
        if (added > 0 && !transaction.release()) {
            platform::SystemLog::failure(
                QStringLiteral("The scan's %1 new photos could not be committed (%2); none was "
                               "stored.")
                    .arg(added)
                    .arg(transaction.errorMessage()));
            forgetUnstored(known);
            added = 0;
            notify([](PSPhotostreamDelegate &d) { d.entitySetDidChange(); });
        }
    }
    // With a marker, every visible photo stored since it counts, announced by no run yet.
    const qint64 newEntities =
        announceAfter ? PSPhotostreamEntity::countByCriteria(
                            QStringLiteral("WHERE pk > %1 AND hidden!=1").arg(*announceAfter))
                      : added;

    if (removeRemovedEntities() > 0)
        notify([](PSPhotostreamDelegate &d) { d.entitySetDidChange(); });

    bool wasInitial;
    {
        std::lock_guard lock(m_stateMutex);
        m_totalNumberOfPhotos = m_loadedSoFar = m_entities.size();
        m_scanning = false;
        wasInitial = !m_dbDoesExist;
        m_dbDoesExist = true;
    }
    notify([newEntities](PSPhotostreamDelegate &d) { d.scanDidFinish(newEntities); });
    if (wasInitial)
        notify([newEntities](PSPhotostreamDelegate &d) { d.initialScanDidFinish(newEntities); });
    manager().closeDatabase();
}

void PSPhotostreamAccess::setAnnouncementMarker(const QString &path)
{
    m_announcementMarker = path;
}

void PSPhotostreamAccess::announcementDone()
{
    std::lock_guard lock(m_stateMutex);
    if (!m_announceAfterKey)
        return; // no scan of this process noted anything: an earlier marker still stands
    m_announceAfterKey.reset();
    QFile::remove(m_announcementMarker);
}

std::optional<qint64> PSPhotostreamAccess::prepareAnnouncementMarker()
{
    if (m_announcementMarker.isEmpty())
        return std::nullopt;
    std::lock_guard lock(m_stateMutex);
    if (m_announceAfterKey)
        return m_announceAfterKey;
    PSPhotostreamEntity::staticRecordClass().tableCheck();
    qint64 largest = 0;
    {
        persistence::SQLiteStatement select(
            manager().database(), QStringLiteral("SELECT max(pk) FROM %1")
                                      .arg(PSPhotostreamEntity::staticRecordClass().tableName()));
        if (select.next())
            largest = select.columnInt64(0);
    }
    QFile marker(m_announcementMarker);
    bool known = false;
    qint64 key = 0;
    if (marker.open(QIODevice::ReadOnly))
        key = marker.readAll().trimmed().toLongLong(&known);
    // A key beyond the stored ones belongs to a database that was since replaced.
    if (known && key <= largest) {
        m_announceAfterKey = key;
        return key;
    }
    m_announceAfterKey = largest;
    QSaveFile save(m_announcementMarker);
    if (!save.open(QIODevice::WriteOnly) || save.write(QByteArray::number(largest) + '\n') < 0 ||
        !save.commit())
        platform::SystemLog::failure(
            QStringLiteral("Could not note which photos are still to be announced in '%1': %2")
                .arg(m_announcementMarker, save.errorString()));
    return largest;
}

QString PSPhotostreamAccess::databaseProblem() const
{
    if (m_databasePath.isEmpty())
        return QStringLiteral("no application support folder for it");
    const QString reason = manager().lastOpenError();
    return reason.isEmpty() ? m_databasePath : reason;
}

void PSPhotostreamAccess::forgetUnstored(const QSet<QString> &stored)
{
    std::lock_guard lock(m_stateMutex);
    m_entities.removeIf([&](const PSPhotostreamEntity::Pointer &photo) {
        if (stored.contains(photo->pathhash()))
            return false;
        PSPhotostreamEntity::unregisterObject(photo.get());
        return true;
    });
}

void PSPhotostreamAccess::savePhoto(const PSPhotostreamEntity::Pointer &photo)
{
    m_queue.enqueue([photo] { photo->save(); });
}

quint64 PSPhotostreamAccess::removeRemovedEntities()
{
    const QList<PSPhotostreamEntity::Pointer> current = entities();
    QSet<const PSPhotostreamEntity *> vanished;
    const ExistenceCheck files(photostreamDirectoryPath());
    for (const PSPhotostreamEntity::Pointer &photo : current) {
        if (!files.exists(photo->path()))
            vanished.insert(photo.get());
    }
    if (!vanished.isEmpty()) {
        std::lock_guard lock(m_stateMutex);
        m_entities.removeIf([&](const PSPhotostreamEntity::Pointer &photo) {
            return vanished.contains(photo.get());
        });
    }
    manager().closeDatabase();
    return quint64(vanished.size());
}

void PSPhotostreamAccess::hideEntitiesWithPaths(const QStringList &paths)
{
    QSet<QString> hashes;
    for (const QString &path : paths)
        hashes.insert(md5Digest(path));
    QList<PSPhotostreamEntity::Pointer> selected;
    for (const PSPhotostreamEntity::Pointer &photo : entities()) {
        if (hashes.contains(photo->pathhash()))
            selected.append(photo);
    }

    m_queue.enqueue([this, selected] {
        // Another hide queued before this one may have taken some of these photos already: only
        // photos still listed and not yet hidden are hidden and counted.
        QList<PSPhotostreamEntity::Pointer> hiding;
        {
            std::lock_guard lock(m_stateMutex);
            for (const PSPhotostreamEntity::Pointer &photo : selected) {
                if (!photo->hidden() && m_entities.contains(photo) && !hiding.contains(photo))
                    hiding.append(photo);
            }
        }
        QList<PSPhotostreamEntity::Pointer> hidden;
        if (!hiding.isEmpty()) {
            persistence::SQLiteSavepoint transaction(manager().database());
            for (const PSPhotostreamEntity::Pointer &photo : std::as_const(hiding)) {
                photo->setHidden(true);
                if (photo->save())
                    hidden.append(photo);
            }
            if (!transaction.release()) {
                platform::SystemLog::failure(
                    QStringLiteral("Hiding %1 photos could not be committed (%2).")
                        .arg(hidden.size())
                        .arg(transaction.errorMessage()));
                hidden.clear();
            }
            for (const PSPhotostreamEntity::Pointer &photo : std::as_const(hiding)) {
                if (!hidden.contains(photo))
                    photo->setHidden(false); // as the database still has it
            }
        }
        {
            std::lock_guard lock(m_stateMutex);
            const qsizetype before = m_entities.size();
            m_entities.removeIf(
                [&](const PSPhotostreamEntity::Pointer &photo) { return hidden.contains(photo); });
            const qint64 removed = before - m_entities.size();
            if (m_loadedSoFar != notYetLoaded)
                m_loadedSoFar = std::max<qint64>(0, m_loadedSoFar - removed);
            m_totalNumberOfPhotos = std::max<qint64>(0, m_totalNumberOfPhotos - removed);
        }
        manager().closeDatabase();
        if (!hidden.isEmpty())
            notifyAndWait([](PSPhotostreamDelegate &d) { d.entitySetDidChange(); });
        const quint64 count = hidden.size();
        notify([count](PSPhotostreamDelegate &d) { d.numberOfEntitiesWereHidden(count); });
    });
}

void PSPhotostreamAccess::clearDatabase(std::function<void(const QString &failure)> done)
{
    // On the work queue, so it never pulls the connection from under a running pass.
    m_queue.enqueue([this, done] {
        platform::SystemLog::agent(QStringLiteral("Clearing all previously scanned entities ..."));
        const QString failure = deleteDatabaseFile();
        if (done)
            m_queue.deliver([done, failure] { done(failure); });
    });
}

QString PSPhotostreamAccess::deleteDatabaseFile()
{
    manager().deleteDatabase();
    const QString path = manager().databaseFilepath();
    QFile file(path);
    if (!path.isEmpty() && (file.exists() || QFileInfo(path).isSymLink()) && !file.remove())
        return QStringLiteral("%1 could not be deleted: %2.").arg(path, file.errorString());
    return {};
}

void PSPhotostreamAccess::keepIndexToFolder(const PhotoFolder &folder)
{
    if (m_databasePath.isEmpty())
        return;
    const QString markerPath = m_databasePath + QStringLiteral(".folder");
    QFile marker(markerPath);
    const QString indexed =
        marker.open(QIODevice::ReadOnly) ? QString::fromUtf8(marker.readAll()) : QString();
    marker.close();
    const QString wanted = folder.layout == PhotoFolder::Layout::Tree ? folder.path : QString();
    if (indexed == wanted)
        return;
    if (QFile::exists(m_databasePath)) {
        platform::SystemLog::agent(
            QStringLiteral("The photo index was built for another photo folder; it is built anew "
                           "for %1.")
                .arg(folder.path));
        const QString failure = deleteDatabaseFile();
        if (!failure.isEmpty())
            platform::SystemLog::failure(failure);
        QFile::remove(m_databasePath + QStringLiteral(".unannounced"));
    }
    if (wanted.isEmpty()) {
        QFile::remove(markerPath);
        return;
    }
    QSaveFile save(markerPath);
    if (!save.open(QIODevice::WriteOnly) || save.write(wanted.toUtf8()) < 0 || !save.commit())
        platform::SystemLog::failure(
            QStringLiteral("Could not note the photo folder beside the index in '%1': %2")
                .arg(markerPath, save.errorString()));
}

void PSPhotostreamAccess::changePhotoFolder(const PhotoFolder &folder,
                                            std::function<void(const QString &failure)> done)
{
    m_queue.enqueue([this, folder, done] {
        const QString failure = deleteDatabaseFile();
        // Photos an agent stored but did not announce belong to the old folder.
        if (!m_databasePath.isEmpty())
            QFile::remove(m_databasePath + QStringLiteral(".unannounced"));
        keepIndexToFolder(folder);
        {
            std::lock_guard lock(m_stateMutex);
            ++m_loadCounterGeneration;
            m_entities.clear();
            m_loadedSoFar = notYetLoaded;
            m_loadingInterval = 10;
            m_totalNumberOfPhotos = 0;
            m_dbDoesExist = false;
            m_announceAfterKey.reset();
            m_folder = folder;
        }
        m_queue.deliver([this, done, failure] {
            m_haveCheckedReadAccess = false; // the new folder is checked at its first load
            if (done)
                done(failure);
        });
    });
}

void PSPhotostreamAccess::forgetLoadedEntities(std::function<void()> done)
{
    m_queue.enqueue([this, done] {
        {
            std::lock_guard lock(m_stateMutex);
            ++m_loadCounterGeneration;
            m_entities.clear();
            m_loadedSoFar = notYetLoaded;
        }
        persistence::SQLitePersistentObject::clearCache();
        if (done)
            m_queue.deliver(done);
    });
}

bool PSPhotostreamAccess::databaseExists() const
{
    std::lock_guard lock(m_stateMutex);
    return m_dbDoesExist;
}

std::optional<PhotoMetadata> PSPhotostreamAccess::exifDictionaryForPath(const QString &path)
{
    return ExifReader::read(path);
}

void PSPhotostreamAccess::loadNextNumberOfEntities(qint64 count)
{
    {
        std::lock_guard lock(m_stateMutex);
        m_loadingInterval = count;
    }
    checkForReadAccessCheck();
    m_queue.enqueue([this] { detachableSynchronousLoad(); });
}

void PSPhotostreamAccess::reloadUpToIndex(quint64 count)
{
    checkForReadAccessCheck();
    qint64 previousInterval;
    {
        std::lock_guard lock(m_stateMutex);
        ++m_loadCounterGeneration;
        previousInterval = m_loadingInterval;
        m_loadedSoFar = 0;
        m_loadingInterval = qint64(std::min<quint64>(count, quint64(notYetLoaded)));
    }
    m_queue.enqueue([this, previousInterval] {
        detachableSynchronousLoad();
        std::lock_guard lock(m_stateMutex);
        m_loadingInterval = previousInterval;
    });
}

void PSPhotostreamAccess::resetLoadingCounter()
{
    std::lock_guard lock(m_stateMutex);
    ++m_loadCounterGeneration;
    m_loadedSoFar = notYetLoaded;
    m_loadingInterval = 10;
}

void PSPhotostreamAccess::detachableSynchronousLoad()
{
    QElapsedTimer timer;
    timer.start();
    bool initial;
    qint64 offset;
    qint64 interval;
    quint64 generation;
    {
        std::lock_guard lock(m_stateMutex);
        m_loading = true;
        generation = m_loadCounterGeneration;
        initial = m_loadedSoFar == notYetLoaded;
        if (initial)
            m_loadedSoFar = 0;
        offset = m_loadedSoFar;
        interval = m_loadingInterval;
    }
    const int total = PSPhotostreamEntity::countByCriteria(QStringLiteral("WHERE hidden=0"));
    {
        std::lock_guard lock(m_stateMutex);
        m_totalNumberOfPhotos = total;
    }
    platform::SystemLog::agent(
        QStringLiteral("Will attempt to load %1 entries from idx %2 in database.")
            .arg(interval)
            .arg(offset));

    const QList<PSPhotostreamEntity::Pointer> page = PSPhotostreamEntity::findSortedBy(
        QStringLiteral("timestamp"), offset, interval, QStringLiteral("WHERE hidden!=1"));
    QList<PSPhotostreamEntity::Pointer> unlisted;
    {
        std::lock_guard lock(m_stateMutex);
        // A reload or reset asked for while this load ran has set the counter anew; it stands.
        if (generation == m_loadCounterGeneration)
            m_loadedSoFar = offset + std::min<qint64>(interval, page.size());
        // A page costs the page: each photo is looked up in the sorted list, not the list walked.
        for (const PSPhotostreamEntity::Pointer &photo : page) {
            const auto [first, last] =
                std::equal_range(m_entities.cbegin(), m_entities.cend(), photo, newerFirst);
            if (std::find(first, last, photo) == last)
                unlisted.append(photo);
        }
    }
    insertSorted(std::move(unlisted));
    const quint64 removed = removeRemovedEntities();
    platform::SystemLog::agent(
        QStringLiteral("Time ellapsed: %1").arg(timer.nsecsElapsed() / 1e9, 0, 'f', 6));

    bool found;
    quint64 loaded;
    {
        std::lock_guard lock(m_stateMutex);
        if (generation == m_loadCounterGeneration)
            m_loadedSoFar = std::max<qint64>(0, m_loadedSoFar - qint64(removed));
        found = !m_entities.isEmpty();
        if (found) {
            m_dbDoesExist = true;
        } else {
            m_loading = false;
            m_dbDoesExist = false;
        }
        loaded = quint64(m_loadedSoFar);
    }
    if (found) {
        notifyAndWait([](PSPhotostreamDelegate &d) { d.databaseDoesExist(); });
        notifyAndWait([](PSPhotostreamDelegate &d) { d.entitySetDidChange(); });
        {
            std::lock_guard lock(m_stateMutex);
            m_loading = false;
        }
        if (initial)
            notifyAndWait([loaded](PSPhotostreamDelegate &d) { d.initialLoadDidFinish(loaded); });
        else
            notifyAndWait([loaded](PSPhotostreamDelegate &d) { d.loadDidFinish(loaded); });
    } else {
        notify([](PSPhotostreamDelegate &d) { d.databaseDoesNotExist(); });
    }
    manager().closeDatabase();
}

void PSPhotostreamAccess::insertSorted(QList<PSPhotostreamEntity::Pointer> photos)
{
    if (photos.isEmpty())
        return;
    // A page arrives in the query's date order already.
    if (!std::is_sorted(photos.cbegin(), photos.cend(), newerFirst))
        std::stable_sort(photos.begin(), photos.end(), newerFirst);
    std::lock_guard lock(m_stateMutex);
    // Each new photo's place is found by binary search, so comparing (which reads dates) costs
    // the batch, not the list; the list itself is only moved, once. On ties the listed photos
    // stay ahead of the new ones.
    QList<PSPhotostreamEntity::Pointer> merged;
    merged.reserve(m_entities.size() + photos.size());
    auto from = m_entities.begin();
    for (PSPhotostreamEntity::Pointer &photo : photos) {
        const auto place = std::upper_bound(from, m_entities.end(), photo, newerFirst);
        std::move(from, place, std::back_inserter(merged));
        merged.append(std::move(photo));
        from = place;
    }
    std::move(from, m_entities.end(), std::back_inserter(merged));
    m_entities = std::move(merged);
}

PSPhotostreamEntity::Pointer PSPhotostreamAccess::entityAtIndex(qint64 index) const
{
    std::lock_guard lock(m_stateMutex);
    if (index < 0 || index >= m_entities.size())
        return {};
    return m_entities.at(index);
}

QList<PSPhotostreamEntity::Pointer> PSPhotostreamAccess::entities() const
{
    std::lock_guard lock(m_stateMutex);
    return m_entities;
}

quint64 PSPhotostreamAccess::numberOfStoredEntities() const
{
    std::lock_guard lock(m_stateMutex);
    return quint64(m_totalNumberOfPhotos);
}

quint64 PSPhotostreamAccess::numberOfLoadedEntities() const
{
    std::lock_guard lock(m_stateMutex);
    return quint64(m_loadedSoFar);
}

qint64 PSPhotostreamAccess::loadingInterval() const
{
    std::lock_guard lock(m_stateMutex);
    return m_loadingInterval;
}

bool PSPhotostreamAccess::scanning() const
{
    std::lock_guard lock(m_stateMutex);
    return m_scanning;
}

bool PSPhotostreamAccess::loading() const
{
    std::lock_guard lock(m_stateMutex);
    return m_loading;
}

} // namespace photolibrary
