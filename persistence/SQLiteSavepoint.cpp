#include "persistence/SQLiteSavepoint.h"

#include "persistence/StatementCache.h"

#include <sqlite3.h>

namespace persistence {

SQLiteSavepoint::SQLiteSavepoint(sqlite3 *db, StatementCache *cache)
    : m_db(db)
    , m_cache(cache)
{
    m_active = db && run("SAVEPOINT record_write");
}

SQLiteSavepoint::~SQLiteSavepoint()
{
    if (m_active) {
        sqlite3_exec(m_db, "ROLLBACK TO record_write", nullptr, nullptr, nullptr);
        run("RELEASE record_write");
    }
}

bool SQLiteSavepoint::release()
{
    if (!m_active)
        return false;
    m_active = false;
    if (run("RELEASE record_write"))
        return true;
    m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
    // A failed commit (a full disk) may leave the transaction open: undo it, so the connection
    // is not left inside a transaction that nobody ends.
    sqlite3_exec(m_db, "ROLLBACK TO record_write", nullptr, nullptr, nullptr);
    run("RELEASE record_write");
    return false;
}

bool SQLiteSavepoint::run(const char *sql)
{
    if (!m_cache)
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    const StatementCache::Lease statement = m_cache->acquire(m_db, QString::fromLatin1(sql));
    return statement->step() == SQLITE_DONE;
}

} // namespace persistence
