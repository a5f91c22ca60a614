#pragma once

#include <QMutex>
#include <QStringList>

struct sqlite3;

// Records the SQL text of every statement the store's current connection runs while it exists.
class StatementTrace
{
public:
    StatementTrace();
    ~StatementTrace();
    StatementTrace(const StatementTrace &) = delete;
    StatementTrace &operator=(const StatementTrace &) = delete;

    QStringList statements() const;
    void record(const QString &sql);

private:
    sqlite3 *m_db;
    mutable QMutex m_mutex;
    QStringList m_statements;
};
