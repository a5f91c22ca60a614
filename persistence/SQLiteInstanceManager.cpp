#include "persistence/SQLiteInstanceManager.h"

#include "persistence/LockFile.h"
#include "persistence/SQLitePersistentObject.h"
#include "persistence/SQLiteStatement.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <sqlite3.h>

namespace persistence {

namespace {

// Set on the first open attempt of any manager in the process; never cleared.
std::atomic_bool openAttempted{false};

QString openFailureLine(const QString &message)
{
    return QStringLiteral("Failed to open database with message '%1'.").arg(message);
}

QString processName()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationName();
    return QString::fromLocal8Bit(program_invocation_short_name);
}

// A database that SQLite cannot read at all: the file is not a database or its header or schema
// is damaged.
bool isUnreadableDatabaseError(int code)
{
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

} // namespace

SQLiteInstanceManager::SQLiteInstanceManager() = default;

SQLiteInstanceManager::~SQLiteInstanceManager()
{
    closeHandle();
}

SQLiteInstanceManager &SQLiteInstanceManager::sharedManager()
{
    static SQLiteInstanceManager *instance = [] {
        auto *manager = new SQLiteInstanceManager; // lives until the process ends
        manager->m_isShared = true;
        return manager;
    }();
    return *instance;
}

sqlite3 *SQLiteInstanceManager::database()
{
    if (openAttempted && m_database)
        return m_database;
    openAttempted = true;

    m_lastOpenError.clear();
    const QString path = databaseFilepath();
    if (path.isEmpty()) {
        reportOpenFailure(QStringLiteral("no database path"));
        return nullptr;
    }
    if (!m_exclusiveLock.open(path + QStringLiteral(".lock"))) {
        reportOpenFailure(m_exclusiveLock.errorString());
        return nullptr;
    }
    const LockFile &waiter = m_lockFile ? *m_lockFile : LockFile::shared();
    waiter.waitForExclusiveAccessAtFileWithPath(path, path + QStringLiteral(".lock"),
                                                [this] { return m_exclusiveLock.tryLock(); });
    if (!openDatabase(path)) {
        closeHandle();
        m_exclusiveLock.release();
        return nullptr;
    }
    m_lastOpenError.clear(); // an unreadable file moved aside and replaced is a success
    executeUpdateSQL(QStringLiteral("PRAGMA encoding = \"UTF-8\""));
    executeUpdateSQL(QStringLiteral("PRAGMA auto_vacuum=1"));
    return m_database;
}

bool SQLiteInstanceManager::openDatabase(const QString &path)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int result = sqlite3_open(QFile::encodeName(path).constData(), &m_database);
        if (result != SQLITE_OK) {
            reportOpenFailure(QStringLiteral("%1: %2").arg(
                path, m_database ? lastErrorMessage(m_database)
                                 : QString::fromUtf8(sqlite3_errstr(result))));
            return false;
        }
        // SQLite opens lazily; reading the schema shows whether the file is a usable database.
        if (sqlite3_exec(m_database, "SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                         nullptr) == SQLITE_OK)
            return true;

        const int code = sqlite3_errcode(m_database) & 0xff;
        reportOpenFailure(QStringLiteral("%1: %2").arg(path, lastErrorMessage(m_database)));
        closeHandle();
        if (attempt > 0 || !isUnreadableDatabaseError(code) || !moveAsideUnreadableDatabase(path))
            return false;
        // The lock stays held while the fresh file is created.
    }
    return false;
}

bool SQLiteInstanceManager::moveAsideUnreadableDatabase(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString aside = QStringLiteral("%1.unreadable-%2").arg(path, stamp);
    if (!QFile::rename(path, aside)) {
        platform::SystemLog::failure(
            QStringLiteral("Could not move the unreadable database '%1' aside.").arg(path));
        return false;
    }
    // A journal belongs to the file it was written for.
    const QString journal = path + QStringLiteral("-journal");
    if (QFileInfo::exists(journal))
        QFile::rename(journal, aside + QStringLiteral("-journal"));
    platform::SystemLog::failure(
        QStringLiteral(
            "The database '%1' could not be read; it was kept as '%2' and a new one started.")
            .arg(path, aside));
    return true;
}

void SQLiteInstanceManager::reportOpenFailure(const QString &message)
{
    m_lastOpenError = message;
    platform::SystemLog::failure(openFailureLine(message));
}

void SQLiteInstanceManager::closeHandle()
{
    m_statementCache.clear();
    if (m_database)
        sqlite3_close(m_database);
    m_database = nullptr;
}

bool SQLiteInstanceManager::closeDatabase()
{
    m_statementCache.clear();
    const bool closed = !m_database || sqlite3_close(m_database) == SQLITE_OK;
    if (!closed)
        sqlite3_close_v2(m_database); // closes as soon as the last statement is finalized
    m_database = nullptr;
    m_exclusiveLock.release();
    return closed;
}

bool SQLiteInstanceManager::tableExists(const QString &tableName) const
{
    SQLiteStatement statement(m_database, QStringLiteral("pragma table_info(%1);").arg(tableName));
    return statement.isValid() && statement.next();
}

void SQLiteInstanceManager::setAutoVacuum(int mode)
{
    executeUpdateSQL(QStringLiteral("PRAGMA auto_vacuum=%1").arg(mode));
}

void SQLiteInstanceManager::setCacheSize(int pages)
{
    executeUpdateSQL(QStringLiteral("PRAGMA cache_size=%1").arg(pages));
}

void SQLiteInstanceManager::setLockingMode(int mode)
{
    executeUpdateSQL(QStringLiteral("PRAGMA locking_mode=%1").arg(mode));
}

void SQLiteInstanceManager::vacuum()
{
    executeUpdateSQL(QStringLiteral("VACUUM"));
}

void SQLiteInstanceManager::executeUpdateSQL(const QString &sql)
{
    if (const auto error = executeSQL(database(), sql)) {
        platform::SystemLog::diagnostic(
            QStringLiteral("Failed to execute SQL '%1' with message '%2'.").arg(sql, *error));
    }
}

void SQLiteInstanceManager::deleteDatabase()
{
    QFile::remove(databaseFilepath());
    closeDatabase();
    SQLitePersistentObject::clearCache();
}

QString SQLiteInstanceManager::databaseFilepath()
{
    if (!m_databaseFilepath.isEmpty() || !m_derivesFilepath)
        return m_databaseFilepath;
    const QString name = databaseName();
    if (name.isEmpty())
        return {};
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    m_databaseFilepath = QDir(folder).filePath(name);
    return m_databaseFilepath;
}

void SQLiteInstanceManager::setDatabaseFilepath(const QString &path, PathFallback fallback)
{
    m_databaseFilepath = path;
    m_derivesFilepath = fallback == PathFallback::DeriveFromProcessName;
}

QString SQLiteInstanceManager::databaseName()
{
    if (!m_databaseName.isEmpty())
        return m_databaseName;
    if (!m_isShared) {
        platform::SystemLog::diagnostic(
            QStringLiteral("You must specify a databaseName for non-shared instances"));
        return {};
    }
    m_databaseName = processName().remove(QLatin1Char(' ')).toLower() + QStringLiteral(".sqlite3");
    return m_databaseName;
}

void SQLiteInstanceManager::setDatabaseName(const QString &name)
{
    m_databaseName = name;
}

void SQLiteInstanceManager::setLockFile(const LockFile *lockFile)
{
    m_lockFile = lockFile;
}

} // namespace persistence
