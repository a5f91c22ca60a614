/*
 * Installs an SQLite trace callback on the shared manager's connection that appends each
 * statement's text to a mutex-guarded list.
 */
#include "common/StatementTrace.h"

#include "persistence/SQLiteInstanceManager.h"

#include <sqlite3.h>

namespace {

int onTrace(unsigned, void *context, void *statement, void *)
{
    // With SQLITE_TRACE_STMT the second pointer is the prepared statement; a null SQL text is
    // recorded as an empty string.
    const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
    static_cast<StatementTrace *>(context)->record(QString::fromUtf8(sql ? sql : ""));
    return 0;
}

} // namespace

StatementTrace::StatementTrace()
    : m_db(persistence::SQLiteInstanceManager::sharedManager().database())
{
    sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, onTrace, this);
}

StatementTrace::~StatementTrace()
{
    // The callback is cleared only while the manager is open, so the handle taken at construction
    // is not touched once closed.
    if (persistence::SQLiteInstanceManager::sharedManager().isOpen())
        sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
}

QStringList StatementTrace::statements() const
{
    QMutexLocker lock(&m_mutex);
    return m_statements;
}

void StatementTrace::record(const QString &sql)
{
    QMutexLocker lock(&m_mutex);
    m_statements.append(sql);
}
