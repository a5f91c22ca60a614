#pragma once

#include <QString>

struct sqlite3;

namespace persistence {

class StatementCache;

// A nestable transaction scope. Outside a transaction it starts one; inside one it marks a point
// that can be rolled back alone. Rolls back in the destructor unless released, never throws.
class SQLiteSavepoint
{
public:
    // With a cache, the two statements that open and release the savepoint are parsed once.
    explicit SQLiteSavepoint(sqlite3 *db, StatementCache *cache = nullptr);
    ~SQLiteSavepoint();
    SQLiteSavepoint(const SQLiteSavepoint &) = delete;
    SQLiteSavepoint &operator=(const SQLiteSavepoint &) = delete;

    bool isActive() const { return m_active; }
    // Makes the work since the constructor part of the enclosing transaction (or commits it).
    // False when that failed; the work since the constructor is then rolled back as far as SQLite
    // has not done so already.
    bool release();
    // SQLite's reason when release() failed.
    QString errorMessage() const { return m_error; }

private:
    bool run(const char *sql);

    sqlite3 *m_db;
    StatementCache *m_cache;
    bool m_active = false;
    QString m_error;
};

} // namespace persistence
