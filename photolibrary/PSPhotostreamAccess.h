#pragma once

#include "photolibrary/PSPhotostreamEntity.h"
#include "photolibrary/PhotoFolder.h"
#include "photolibrary/PhotoMetadata.h"
#include "photolibrary/WorkQueue.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

#include <limits>
#include <mutex>
#include <optional>

namespace photolibrary {

class PSPhotostreamDelegate;

// The photo library: scans the photo folder into photo records, loads them page by page newest
// first, hides photos and wipes the index. All database work runs on one serial work queue
// labelled "me.tessaly.glimmerfold.db-queue"; results reach the delegate on the main thread.
//
// Threads: call the operations from the main thread. The in-memory list and the counters are
// guarded, so the getters give a consistent answer at any time; the list settles for the main
// thread before entitySetDidChange and the load-finished callbacks.
class PSPhotostreamAccess
{
public:
    struct Locations
    {
        QString photostreamDirectoryPath; // empty when there is none
        QString databasePath;             // empty when no application-support folder could be had
        PhotoFolder::Layout layout = PhotoFolder::Layout::PhotoStream;

        // The photo folder the browser's preferences name (by default the phone's cache under
        // the home folder from the user database), and the database in the application-support
        // folder "me.tessaly.glimmerfold" (created if missing).
        static Locations standard();
        PhotoFolder photoFolder() const { return {photostreamDirectoryPath, layout}; }
    };

    static constexpr qint64 notYetLoaded = std::numeric_limits<qint64>::max();

    explicit PSPhotostreamAccess(Locations locations = Locations::standard());
    ~PSPhotostreamAccess();
    PSPhotostreamAccess(const PSPhotostreamAccess &) = delete;
    PSPhotostreamAccess &operator=(const PSPhotostreamAccess &) = delete;

    // The process's library, created on first use with the standard locations.
    static PSPhotostreamAccess &sharedInstance();

    // The delegate is not owned; clear it before it goes away.
    void setDelegate(PSPhotostreamDelegate *delegate);
    PSPhotostreamDelegate *delegate() const { return m_delegate; }

    QString photostreamDirectoryPath() const;
    PhotoFolder photoFolder() const;
    QUrl photostreamDirectoryURL() const;
    bool photostreamDirectoryExists() const;
    // Lists the folder once; when that fails the delegate hears photostreamIsNotAvailable.
    bool photostreamDirectoryAccess();
    void checkForReadAccessCheck();

    // What a look at the photo folder found.
    enum class DirectoryState { Missing, Unreadable, Usable };
    using DirectoryProbe = std::function<DirectoryState(const QString &path)>;
    // The look that photostreamDirectoryExists and photostreamDirectoryAccess take together.
    static DirectoryState probeDirectory(const QString &path);
    // Looks at the photo folder on a thread of its own and hands what it found to `done` on the
    // main thread, if `context` still lives then. A folder on a drive that no longer answers holds
    // that thread as long as the drive does, never the main thread.
    void lookAtPhotostreamDirectory(QObject *context, std::function<void(DirectoryState)> done);
    // Takes what a look found as the read access check, without looking again: false, and the
    // delegate hears photostreamIsNotAvailable, when the folder cannot be listed.
    bool acceptDirectoryState(DirectoryState state);
    // Tests stand in for the file system with a probe of their own.
    void setDirectoryProbe(DirectoryProbe probe) { m_directoryProbe = std::move(probe); }

    // Queues a scan of the photo folder into the database; returns at once. Only photos whose
    // rows were stored and committed count as new: a scan without a usable database stops at once
    // and reports 0, and a scan whose commit fails reports 0; both say why in the log.
    void scan();
    // The scan itself; runs on the work queue.
    void detachableSynchronousScan();
    // Queues the saving of one record.
    void savePhoto(const PSPhotostreamEntity::Pointer &photo);
    // Guards the announcement of new photos against a run that ends between storing them and
    // announcing them (the agent). With a marker file set, a scan first notes in it the largest
    // key stored so far, unless an earlier run left it there, and reports as new every visible
    // photo stored after that key: those of this scan and those an earlier run stored without
    // announcing them. The count is then the total since the marker, also over several scans.
    // Call announcementDone() once they are announced; it removes the marker. Main thread.
    void setAnnouncementMarker(const QString &path);
    bool hasAnnouncementMarker() const { return !m_announcementMarker.isEmpty(); }
    void announcementDone();
    // Drops records whose file is gone from the list (their rows stay); runs on the work queue.
    quint64 removeRemovedEntities();
    // Hides the loaded photos with these paths for good; returns at once.
    void hideEntitiesWithPaths(const QStringList &paths);
    // Deletes the database file, after the work queued before it. `done`, when given, runs on the
    // main thread afterwards with an empty text when the file is gone, else with why it is not.
    void clearDatabase(std::function<void(const QString &failure)> done = {});
    bool databaseExists() const;
    // Indexes another folder from now on, after the work queued before it: the index of the old
    // folder is deleted with its hidden marks, the records in memory and the counters are let go,
    // and the next load finds no database, as at a first start. `done` runs on the main thread
    // afterwards with an empty text when the old index is gone, else with why it is not (the new
    // folder is indexed all the same).
    void changePhotoFolder(const PhotoFolder &folder,
                           std::function<void(const QString &failure)> done = {});
    // Lets go of every record in memory (the list and the identity map) after the work queued
    // before it, for a process that waits long between passes; the next scan or load starts from
    // the database. `done`, when given, runs on the main thread afterwards.
    void forgetLoadedEntities(std::function<void()> done = {});
    static std::optional<PhotoMetadata> exifDictionaryForPath(const QString &path);

    // Queues a load of the next `count` records; returns at once.
    void loadNextNumberOfEntities(qint64 count);
    // Queues a fresh load of the newest `count` records, merged into the list.
    void reloadUpToIndex(quint64 count);
    void resetLoadingCounter();
    // The load itself; runs on the work queue.
    void detachableSynchronousLoad();

    // The record at `index` of the newest-first list, or null.
    PSPhotostreamEntity::Pointer entityAtIndex(qint64 index) const;
    // A copy of the whole list, newest first.
    QList<PSPhotostreamEntity::Pointer> entities() const;
    quint64 numberOfStoredEntities() const;
    quint64 numberOfLoadedEntities() const;
    // The size of the next page.
    qint64 loadingInterval() const;
    bool scanning() const;
    bool loading() const;

private:
    // Merges photos into the newest-first list in one step, each after every photo it ties with,
    // as a stable sort would place it. Takes the state lock.
    void insertSorted(QList<PSPhotostreamEntity::Pointer> photos);
    // Drops the photos whose path hash is not among `stored` (the hashes stored before a scan
    // whose commit failed) from the list and the identity map.
    void forgetUnstored(const QSet<QString> &stored);
    // Deletes the database file; an empty text when it is gone, else why not. Work queue.
    QString deleteDatabaseFile();
    // The index belongs to one photo folder: one built for another (the preference was changed
    // while this program did not run) is deleted, so that no photo of the old folder and no hidden
    // mark of it shows with the new one. Notes the folder beside the database ("<db>.folder",
    // absent for the phone's cache). Work queue.
    void keepIndexToFolder(const PhotoFolder &folder);
    // Why the database cannot be used, for the log.
    QString databaseProblem() const;
    // The key after which stored photos are not yet announced, from the marker or noted in it
    // now; nothing without a marker. Work queue, with the database open.
    std::optional<qint64> prepareAnnouncementMarker();
    template<typename Call>
    void notify(Call call);
    template<typename Call>
    void notifyAndWait(Call call);

    const QString m_databasePath;
    PSPhotostreamDelegate *m_delegate = nullptr;
    bool m_haveCheckedReadAccess = false;
    DirectoryProbe m_directoryProbe = &PSPhotostreamAccess::probeDirectory;
    QString m_announcementMarker;

    mutable std::mutex m_stateMutex; // guards everything below
    PhotoFolder m_folder;
    QList<PSPhotostreamEntity::Pointer> m_entities; // always sorted newest first
    bool m_dbDoesExist = false;
    qint64 m_loadingInterval = 10;
    qint64 m_loadedSoFar = notYetLoaded;
    // Counts the requests that set the loaded count anew (reload, reset): a load that started
    // before one of them leaves the count as the request set it.
    quint64 m_loadCounterGeneration = 0;
    std::optional<qint64> m_announceAfterKey; // read or noted by a scan of this process
    qint64 m_totalNumberOfPhotos = 0;
    bool m_scanning = false;
    bool m_loading = false;

    // Last, so it is destroyed first: the running task ends before anything it uses goes away.
    WorkQueue m_queue{QStringLiteral("me.tessaly.glimmerfold.db-queue")};
};

} // namespace photolibrary
