#pragma once

#include "persistence/SQLiteStatement.h"

#include <QHash>
#include <QString>

#include <memory>

struct sqlite3;

namespace persistence {

// Keeps prepared statements of one connection for reuse, so statements that run for every record
// (key allocation, the row write) are parsed once per connection rather than once per record.
// Not thread-safe: it belongs to the connection's one user thread.
class StatementCache
{
    struct Entry
    {
        std::unique_ptr<SQLiteStatement> statement;
        bool inUse = false;
    };

public:
    // A statement lent out of the cache, reset and unbound when the lease ends. When the cached
    // statement is lent already (a save inside a save), the lease holds a private one instead.
    class Lease
    {
    public:
        Lease(Lease &&other) noexcept = default;
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        Lease &operator=(Lease &&) = delete;
        ~Lease();

        SQLiteStatement &operator*() const { return *statement(); }
        SQLiteStatement *operator->() const { return statement(); }

    private:
        friend class StatementCache;
        explicit Lease(std::shared_ptr<Entry> entry);
        explicit Lease(std::unique_ptr<SQLiteStatement> owned);
        SQLiteStatement *statement() const
        {
            return m_owned ? m_owned.get() : m_entry->statement.get();
        }

        std::shared_ptr<Entry> m_entry;
        std::unique_ptr<SQLiteStatement> m_owned;
    };

    StatementCache() = default;
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    Lease acquire(sqlite3 *db, const QString &sql);
    // Finalizes the cached statements; call before the connection closes.
    void clear();

private:
    sqlite3 *m_db = nullptr;
    QHash<QString, std::shared_ptr<Entry>> m_entries;
};

} // namespace persistence
