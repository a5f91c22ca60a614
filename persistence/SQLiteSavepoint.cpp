#include "persistence/SQLiteSavepoint.h"

#include <sqlite3.h>

namespace persistence {

SQLiteSavepoint::SQLiteSavepoint(sqlite3 *db)
    : m_db(db)
{
    m_active =
        db && sqlite3_exec(db, "SAVEPOINT record_write", nullptr, nullptr, nullptr) == SQLITE_OK;
}

SQLiteSavepoint::~SQLiteSavepoint()
{
    if (m_active) {
        sqlite3_exec(m_db, "ROLLBACK TO record_write", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "RELEASE record_write", nullptr, nullptr, nullptr);
    }
}

bool SQLiteSavepoint::release()
{
    if (!m_active)
        return false;
    m_active = false;
    return sqlite3_exec(m_db, "RELEASE record_write", nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace persistence
