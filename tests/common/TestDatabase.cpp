/*
 * Points the shared SQLite manager at a fresh file in a temporary folder for each test and lets a
 * test inspect it through short-lived connections of its own. The constructor and destructor close
 * the manager's connection and clear the object cache, so nothing loaded in one test carries over.
 * Query, scalar and execute each open and close their own connection on the same path.
 */
#include "common/TestDatabase.h"

#include "persistence/SQLiteInstanceManager.h"
#include "persistence/SQLitePersistentObject.h"

#include <QTest>

#include <sqlite3.h>

using persistence::SQLiteInstanceManager;
using persistence::SQLitePersistentObject;

namespace {

struct Connection
{
    // A failed open still leaves a handle in db, which the destructor closes.
    explicit Connection(const QString &path) { sqlite3_open(path.toUtf8().constData(), &db); }
    ~Connection() { sqlite3_close(db); }
    sqlite3 *db = nullptr;
};

} // namespace

TestDatabase::TestDatabase()
    : m_path(m_dir.filePath(QStringLiteral("test.sqlite3")))
{
    SQLiteInstanceManager &manager = SQLiteInstanceManager::sharedManager();
    // Closing and clearing come before the new path is set, so neither the old connection nor
    // objects cached from it are reused.
    manager.closeDatabase();
    SQLitePersistentObject::clearCache();
    manager.setDatabaseFilepath(m_path);
}

TestDatabase::~TestDatabase()
{
    SQLiteInstanceManager::sharedManager().closeDatabase();
    SQLitePersistentObject::clearCache();
}

void TestDatabase::open() const
{
    QVERIFY(SQLiteInstanceManager::sharedManager().database());
}

// The next database() call opens the file anew, as a fresh process would.
void TestDatabase::reopenAsNewProcess()
{
    SQLiteInstanceManager::sharedManager().closeDatabase();
    SQLitePersistentObject::clearCache();
}

QStringList TestDatabase::query(const QString &sql) const
{
    Connection connection(m_path);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(connection.db, sql.toUtf8().constData(), -1, &statement, nullptr) !=
        SQLITE_OK) {
        QTest::qFail(qPrintable(QStringLiteral("cannot prepare '%1': %2")
                                    .arg(sql, QString::fromUtf8(sqlite3_errmsg(connection.db)))),
                     __FILE__, __LINE__);
        return {};
    }
    QStringList rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QStringList columns;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
            // A row (1, NULL, 'a') becomes "1|NULL|a".
            columns << (text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
        }
        rows << columns.join(QLatin1Char('|'));
    }
    sqlite3_finalize(statement);
    return rows;
}

QString TestDatabase::scalar(const QString &sql) const
{
    const QStringList rows = query(sql);
    // The first row whole, its columns still joined by '|'; an empty QString when the query
    // returns no rows.
    return rows.isEmpty() ? QString() : rows.first();
}

void TestDatabase::execute(const QString &sql) const
{
    Connection connection(m_path);
    char *error = nullptr;
    // sqlite3_exec runs each statement of the text in turn and stops at the first error.
    if (sqlite3_exec(connection.db, sql.toUtf8().constData(), nullptr, nullptr, &error) !=
        SQLITE_OK) {
        const QString message = QString::fromUtf8(error);
        sqlite3_free(error);
        QTest::qFail(qPrintable(QStringLiteral("cannot execute '%1': %2").arg(sql, message)),
                     __FILE__, __LINE__);
    }
}
