#include "persistence/SQLiteInstanceManager.h"

#include "persistence/LockFile.h"
#include "persistence/SQLitePersistentObject.h"
#include "persistence/SQLiteStatement.h"
#include "platform/SystemLog.h"
#include "platform/XdgDirectories.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>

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
                         nullptr) == SQLITE_OK) {
            // The check is skipped for a file this process closed sound and nobody changed since,
            // unless a statement reported damage meanwhile.
            const bool damageReported = takeCorruptionReport();
            const bool knownSound = !damageReported && m_soundFile && m_soundFile->path == path &&
                                    identityOf(path) == m_soundFile;
            const std::optional<QString> damage =
                attempt == 0 && !knownSound ? findDamage() : std::nullopt;
            if (!damage) {
                m_openedSound = true;
                return true;
            }
            // A damaged page past the first fails every statement that reaches it, for ever:
            // keep the file, start a new one and carry over what can still be read.
            closeHandle();
            const QString aside = moveAside(path, QStringLiteral("damaged"));
            if (aside.isEmpty())
                return false;
            if (sqlite3_open(QFile::encodeName(path).constData(), &m_database) != SQLITE_OK) {
                reportOpenFailure(QStringLiteral("%1: %2").arg(path, lastErrorMessage(m_database)));
                return false;
            }
            const qint64 rows = carryOverReadableRows(aside, m_database);
            platform::SystemLog::failure(
                QStringLiteral("The database '%1' is damaged (%2); it was kept as '%3' and a new "
                               "one holds the %4 rows that could still be read.")
                    .arg(path, *damage, aside)
                    .arg(rows));
            m_openedSound = true;
            return true;
        }

        const int code = sqlite3_errcode(m_database) & 0xff;
        reportOpenFailure(QStringLiteral("%1: %2").arg(path, lastErrorMessage(m_database)));
        closeHandle();
        if (attempt > 0 || !isUnreadableDatabaseError(code))
            return false;
        const QString aside = moveAside(path, QStringLiteral("unreadable"));
        if (aside.isEmpty())
            return false;
        platform::SystemLog::failure(
            QStringLiteral(
                "The database '%1' could not be read; it was kept as '%2' and a new one started.")
                .arg(path, aside));
        // The lock stays held while the fresh file is created.
    }
    return false;
}

std::optional<QString> SQLiteInstanceManager::findDamage() const
{
    // The quick check walks every page of every table and index once (a few milliseconds for a
    // library of ten thousand photos), without comparing indexes with their tables.
    SQLiteStatement check(m_database, QStringLiteral("PRAGMA quick_check(1)"));
    if (!check.isValid())
        return lastErrorMessage(m_database);
    const int result = check.step();
    if (result == SQLITE_ROW) {
        const QString verdict = check.columnText(0);
        if (verdict == QLatin1String("ok"))
            return std::nullopt;
        return verdict;
    }
    return lastErrorMessage(m_database);
}

QString SQLiteInstanceManager::moveAside(const QString &path, const QString &why)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = QStringLiteral("%1.%2-%3").arg(path, why, stamp);
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = QStringLiteral("%1.%2-%3-%4").arg(path, why, stamp).arg(n);
    if (!QFile::rename(path, aside)) {
        platform::SystemLog::failure(
            QStringLiteral("Could not move the %1 database '%2' aside.").arg(why, path));
        return {};
    }
    // A journal belongs to the file it was written for.
    const QString journal = path + QStringLiteral("-journal");
    if (QFileInfo::exists(journal))
        QFile::rename(journal, aside + QStringLiteral("-journal"));
    // Whatever this process remembers of the old file (checked tables, loaded rows and their
    // keys) does not hold for the new one.
    SQLitePersistentObject::clearCache();
    return aside;
}

qint64 SQLiteInstanceManager::carryOverReadableRows(const QString &damagedPath, sqlite3 *target)
{
    sqlite3 *source = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(damagedPath).constData(), &source, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(source);
        return 0;
    }
    QList<std::pair<QString, QString>> tables; // name, CREATE statement
    QStringList indexes;
    {
        SQLiteStatement schema(source,
                               QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql "
                                              "NOT NULL AND name NOT LIKE 'sqlite_%'"));
        while (schema.next()) {
            if (schema.columnText(0) == QLatin1String("table"))
                tables.append({schema.columnText(1), schema.columnText(2)});
            else if (schema.columnText(0) == QLatin1String("index"))
                indexes.append(schema.columnText(2));
        }
    }
    qint64 carried = 0;
    executeSQL(target, QStringLiteral("BEGIN"));
    for (const auto &[table, create] : std::as_const(tables)) {
        if (executeSQL(target, create))
            continue;
        carried += copyReadableRows(source, target, table);
    }
    for (const QString &index : std::as_const(indexes))
        executeSQL(target, index); // a failure only costs speed; the table check adds its own
    executeSQL(target, QStringLiteral("COMMIT"));
    sqlite3_close(source);
    return carried;
}

qint64 SQLiteInstanceManager::copyReadableRows(sqlite3 *source, sqlite3 *target,
                                               const QString &table)
{
    // Reads go in key order from a starting key. A damaged page ends a read with an error; a read
    // that starts beyond the damaged part of the tree works again. The smallest such start is
    // found by jumping ever further and then halving back, so the rows right after the damage
    // are not skipped.
    SQLiteStatement read(source, QStringLiteral("SELECT rowid, * FROM \"%1\" WHERE rowid >= ? "
                                                "ORDER BY rowid")
                                     .arg(table));
    if (!read.isValid())
        return 0;
    std::optional<SQLiteStatement> write;
    qint64 carried = 0;
    const auto restart = [&](qint64 start) {
        sqlite3_reset(read.handle());
        read.bindInt64(1, start);
    };
    const auto firstStepFails = [&](qint64 start) {
        restart(start);
        const int result = read.step();
        return result != SQLITE_ROW && result != SQLITE_DONE;
    };
    const auto copyRow = [&] {
        const int columns = read.columnCount();
        if (!write) {
            QStringList names{QStringLiteral("rowid")};
            QStringList marks{QStringLiteral("?")};
            for (int c = 1; c < columns; ++c) {
                names << QStringLiteral("\"%1\"").arg(read.columnName(c));
                marks << QStringLiteral("?");
            }
            write.emplace(target, QStringLiteral("INSERT OR IGNORE INTO \"%1\" (%2) VALUES (%3)")
                                      .arg(table, names.join(QStringLiteral(", ")),
                                           marks.join(QStringLiteral(", "))));
        }
        if (!write->isValid())
            return;
        for (int c = 0; c < columns; ++c)
            sqlite3_bind_value(write->handle(), c + 1, sqlite3_column_value(read.handle(), c));
        if (write->step() == SQLITE_DONE)
            ++carried;
        sqlite3_reset(write->handle());
    };

    constexpr qint64 furthest = qint64(1) << 40; // beyond every key the store hands out
    qint64 start = std::numeric_limits<qint64>::min();
    for (;;) {
        restart(start);
        qint64 failed = start; // a start known to end in the damage
        int result;
        while ((result = read.step()) == SQLITE_ROW) {
            copyRow();
            failed = read.columnInt64(0) + 1;
        }
        if (result == SQLITE_DONE)
            return carried;
        if (failed == std::numeric_limits<qint64>::min())
            failed = 0;
        if (!firstStepFails(failed)) {
            start = failed;
            continue;
        }
        qint64 jump = 1;
        qint64 beyond = failed + jump;
        while (firstStepFails(beyond)) {
            if (jump > furthest)
                return carried;
            failed = beyond;
            jump *= 2;
            beyond = failed + jump;
        }
        while (beyond - failed > 1) {
            const qint64 middle = failed + (beyond - failed) / 2;
            if (firstStepFails(middle))
                failed = middle;
            else
                beyond = middle;
        }
        start = beyond;
    }
}

void SQLiteInstanceManager::reportOpenFailure(const QString &message)
{
    m_lastOpenError = message;
    platform::SystemLog::failure(openFailureLine(message));
}

std::optional<SQLiteInstanceManager::FileIdentity>
SQLiteInstanceManager::identityOf(const QString &path)
{
    struct stat info
    {
    };
    if (path.isEmpty() || stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{path, info.st_dev, info.st_ino, info.st_size,
                        qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

void SQLiteInstanceManager::closeHandle()
{
    m_openedSound = false;
    m_statementCache.clear();
    if (m_keyRun)
        m_keyRun->forgetKeys();
    if (m_database)
        sqlite3_close(m_database);
    m_database = nullptr;
}

bool SQLiteInstanceManager::closeDatabase()
{
    m_statementCache.clear();
    if (m_keyRun)
        m_keyRun->forgetKeys();
    const bool closed = !m_database || sqlite3_close(m_database) == SQLITE_OK;
    if (!closed)
        sqlite3_close_v2(m_database); // closes as soon as the last statement is finalized
    m_database = nullptr;
    // Still under the lock, so the file is as this process left it.
    if (m_openedSound && closed)
        m_soundFile = identityOf(m_databaseFilepath);
    m_openedSound = false;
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
    m_soundFile.reset();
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
    QString folder = platform::XdgDirectories::dataHome();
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
