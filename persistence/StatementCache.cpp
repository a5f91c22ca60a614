#include "persistence/StatementCache.h"

#include <sqlite3.h>

namespace persistence {

StatementCache::Lease::Lease(std::shared_ptr<Entry> entry)
    : m_entry(std::move(entry))
{
    m_entry->inUse = true;
}

StatementCache::Lease::Lease(std::unique_ptr<SQLiteStatement> owned)
    : m_owned(std::move(owned))
{}

StatementCache::Lease::~Lease()
{
    if (!m_entry || m_owned)
        return; // moved from, or a private statement that dies with the lease
    SQLiteStatement &cached = *m_entry->statement;
    if (cached.isValid()) {
        sqlite3_reset(cached.handle());
        sqlite3_clear_bindings(cached.handle());
    }
    m_entry->inUse = false;
}

StatementCache::Lease StatementCache::acquire(sqlite3 *db, const QString &sql)
{
    if (db != m_db) {
        clear();
        m_db = db;
    }
    std::shared_ptr<Entry> &entry = m_entries[sql];
    if (!entry)
        entry = std::make_shared<Entry>();
    if (entry->inUse)
        return Lease(std::make_unique<SQLiteStatement>(db, sql));
    // A statement that failed to prepare (its table did not exist yet) is tried again.
    if (!entry->statement || !entry->statement->isValid())
        entry->statement = std::make_unique<SQLiteStatement>(db, sql);
    return Lease(entry);
}

void StatementCache::clear()
{
    m_entries.clear();
    m_db = nullptr;
}

} // namespace persistence
