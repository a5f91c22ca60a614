#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace persistence {

// One prepared statement, finalized when the object goes away. Not copyable; use it on the thread
// that prepared it, while its connection stays open.
class SQLiteStatement
{
public:
    SQLiteStatement(sqlite3 *db, const QString &sql);
    ~SQLiteStatement();
    SQLiteStatement(SQLiteStatement &&other) noexcept;
    SQLiteStatement &operator=(SQLiteStatement &&other) noexcept;
    SQLiteStatement(const SQLiteStatement &) = delete;
    SQLiteStatement &operator=(const SQLiteStatement &) = delete;

    // False when the text could not be prepared (or there was no connection).
    bool isValid() const { return m_stmt != nullptr; }
    sqlite3_stmt *handle() const { return m_stmt; }

    // Advances to the next row; false at the end or on an error.
    bool next();
    // One step; returns SQLite's result code (SQLITE_ROW, SQLITE_DONE or an error).
    int step();

    // Parameters count from 1, as in SQLite.
    void bindInt(int index, int value);
    void bindInt64(int index, qint64 value);
    void bindText(int index, const QString &value);
    void bindBlob(int index, const QByteArray &value);
    void bindNull(int index);

    // Columns count from 0. Text and blob readers copy the bytes, so the result outlives the row.
    // Text is UTF-8 both ways; bytes of a file name that are not UTF-8 survive the round trip
    // (see platform/FileNameCodec.h).
    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    int columnInt(int column) const;
    qint64 columnInt64(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;
    // The column's raw text bytes, null when the column is null.
    QByteArray columnUtf8(int column) const;
    QByteArray columnBlob(int column) const;

private:
    sqlite3_stmt *m_stmt = nullptr;
};

// Runs one or more statements with SQLite's one-shot execute; returns SQLite's error text on
// failure.
std::optional<QString> executeSQL(sqlite3 *db, const QString &sql);

// True once since the last call when a statement of this process failed because the database file
// is damaged (SQLite's corruption codes); the database manager then checks the file at its next
// open.
bool takeCorruptionReport();

// SQLite's latest error text for the connection; "no database connection" when `db` is null.
QString lastErrorMessage(sqlite3 *db);

} // namespace persistence
