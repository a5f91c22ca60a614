#pragma once

#include "persistence/ExclusiveFileLock.h"
#include "persistence/KeyRun.h"
#include "persistence/StatementCache.h"

#include <QString>

#include <memory>
#include <optional>

struct sqlite3;

namespace persistence {

class LockFile;

// Owns the one SQLite connection of a process. The connection opens on demand, only once no other
// process has the database file open, and holds an exclusive lock beside the file until it closes,
// so the two programs take turns. Not locked itself: use it from one thread at a time (the photo
// library's work queue).
class SQLiteInstanceManager
{
public:
    SQLiteInstanceManager();
    ~SQLiteInstanceManager();
    SQLiteInstanceManager(const SQLiteInstanceManager &) = delete;
    SQLiteInstanceManager &operator=(const SQLiteInstanceManager &) = delete;

    // Created on first use, never destroyed.
    static SQLiteInstanceManager &sharedManager();

    // The open connection, opening it first when needed; null when the open failed (the next
    // call tries again). Valid until closeDatabase() or deleteDatabase().
    sqlite3 *database();
    bool isOpen() const { return m_database != nullptr; }
    // Closes the connection and drops the lock; true when SQLite closed it without error.
    bool closeDatabase();

    // True when the table exists in the open connection; does not open one.
    bool tableExists(const QString &tableName) const;

    void setAutoVacuum(int mode);
    void setCacheSize(int pages);
    void setLockingMode(int mode);
    void vacuum();
    // Runs the text on the connection, opening it if needed; failures are reported, not returned.
    void executeUpdateSQL(const QString &sql);

    // Removes the database file, closes the connection and clears the record caches.
    void deleteDatabase();

    // Without a set path the shared manager derives one from the process name in the data
    // folder; a caller whose own location failed passes an empty path with PathFallback::None, so
    // that nothing opens a file it did not mean.
    enum class PathFallback { DeriveFromProcessName, None };
    QString databaseFilepath();
    void setDatabaseFilepath(const QString &path,
                             PathFallback fallback = PathFallback::DeriveFromProcessName);
    QString databaseName();
    void setDatabaseName(const QString &name);

    // Prepared statements of the open connection, for statements that run once per record.
    StatementCache &statementCache() { return m_statementCache; }

    // The key run under way on this connection, if any (see KeyRun).
    KeyRun *keyRun() const { return m_keyRun; }
    void setKeyRun(KeyRun *run) { m_keyRun = run; }

    // Why the latest open failed (also logged then); empty after a successful open.
    QString lastOpenError() const { return m_lastOpenError; }

    // The waiter used before each open; the shared one unless a test sets its own.
    void setLockFile(const LockFile *lockFile);

private:
    // A file as stat sees it: the check at open is skipped while the file is still the one this
    // process closed after finding it sound.
    struct FileIdentity
    {
        QString path;
        quint64 device;
        quint64 inode;
        qint64 size;
        qint64 modifiedNs;
        bool operator==(const FileIdentity &) const = default;
    };
    static std::optional<FileIdentity> identityOf(const QString &path);

    bool openDatabase(const QString &path);
    // What the quick check finds wrong with the open file, or nothing when it is sound.
    std::optional<QString> findDamage() const;
    // Renames the file (and its journal) to "<path>.<why>-<time>" and forgets what the process
    // knew about it; returns the new name, or an empty text when the rename failed (logged).
    QString moveAside(const QString &path, const QString &why);
    // Copies every table of the damaged file that can still be read, row by row, into `target`;
    // returns the number of rows carried over.
    static qint64 carryOverReadableRows(const QString &damagedPath, sqlite3 *target);
    static qint64 copyReadableRows(sqlite3 *source, sqlite3 *target, const QString &table);
    void closeHandle();
    void reportOpenFailure(const QString &message);

    sqlite3 *m_database = nullptr;
    QString m_databaseFilepath;
    QString m_databaseName;
    bool m_isShared = false;
    bool m_derivesFilepath = true;
    QString m_lastOpenError;
    std::optional<FileIdentity> m_soundFile;
    bool m_openedSound = false; // the open connection's file passed the check
    const LockFile *m_lockFile = nullptr;
    ExclusiveFileLock m_exclusiveLock;
    StatementCache m_statementCache;
    KeyRun *m_keyRun = nullptr;
};

} // namespace persistence
