/*
 * Wraps one prepared statement with binding and column reading, plus one-shot execution, and
 * watches for database damage. Prepare, step and execute results all pass through noted(), which
 * raises a process-wide flag on a corruption code; takeCorruptionReport() reads that flag and
 * clears it.
 */
#include "persistence/SQLiteStatement.h"

#include "platform/FileNameCodec.h"

#include <atomic>
#include <sqlite3.h>

#include <utility>

namespace persistence {

namespace {

// Atomic because a statement on any thread may set it.
std::atomic_bool corruptionReported{false};

int noted(int result)
{
    // Extended result codes keep their primary code in the low byte, so the mask also catches each
    // variant of SQLITE_CORRUPT and SQLITE_NOTADB.
    const int primary = result & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        corruptionReported = true;
    return result;
}

} // namespace

bool takeCorruptionReport()
{
    // Reading and clearing in one step means two threads asking never both see the same report.
    return corruptionReported.exchange(false);
}

SQLiteStatement::SQLiteStatement(sqlite3 *db, const QString &sql)
{
    if (!db)
        return;
    const QByteArray utf8 = sql.toUtf8();
    // On failure the handle is finalized and reset to null, so isValid() is false and step() never
    // reaches SQLite.
    if (noted(sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr)) !=
        SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

SQLiteStatement::~SQLiteStatement()
{
    sqlite3_finalize(m_stmt);
}

SQLiteStatement::SQLiteStatement(SQLiteStatement &&other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr))
{}

SQLiteStatement &SQLiteStatement::operator=(SQLiteStatement &&other) noexcept
{
    // Keeps self-assignment from finalizing the statement it would keep.
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

bool SQLiteStatement::next()
{
    return step() == SQLITE_ROW;
}

int SQLiteStatement::step()
{
    // An unprepared statement answers SQLITE_MISUSE, so next() returns false at once.
    return m_stmt ? noted(sqlite3_step(m_stmt)) : SQLITE_MISUSE;
}

void SQLiteStatement::bindInt(int index, int value)
{
    sqlite3_bind_int(m_stmt, index, value);
}

void SQLiteStatement::bindInt64(int index, qint64 value)
{
    sqlite3_bind_int64(m_stmt, index, value);
}

void SQLiteStatement::bindText(int index, const QString &value)
{
    const QByteArray utf8 = platform::encodeFileName(value);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since `utf8` is destroyed when this returns.
    sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void SQLiteStatement::bindBlob(int index, const QByteArray &value)
{
    // A zero-length blob stays a blob rather than becoming null.
    sqlite3_bind_blob(m_stmt, index, value.isEmpty() ? "" : value.constData(), int(value.size()),
                      SQLITE_TRANSIENT);
}

void SQLiteStatement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
}

int SQLiteStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString SQLiteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

bool SQLiteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

int SQLiteStatement::columnInt(int column) const
{
    return sqlite3_column_int(m_stmt, column);
}

qint64 SQLiteStatement::columnInt64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double SQLiteStatement::columnDouble(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString SQLiteStatement::columnText(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!text)
        return {};
    // The length is read after the text call, as SQLite asks, so embedded zero bytes are kept.
    return platform::decodeFileName(
        QByteArray::fromRawData(text, sqlite3_column_bytes(m_stmt, column)));
}

QByteArray SQLiteStatement::columnUtf8(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!text)
        return {};
    return QByteArray(text, sqlite3_column_bytes(m_stmt, column));
}

QByteArray SQLiteStatement::columnBlob(int column) const
{
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    // SQLite gives null for a null column and for a zero-length blob alike; both come back as an
    // empty, non-null array.
    if (!bytes)
        return QByteArray("");
    return QByteArray(bytes, sqlite3_column_bytes(m_stmt, column));
}

std::optional<QString> executeSQL(sqlite3 *db, const QString &sql)
{
    if (!db)
        return QStringLiteral("no database connection");
    char *error = nullptr;
    if (noted(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error)) == SQLITE_OK)
        return std::nullopt;
    // SQLite allocates its message, so it is copied before sqlite3_free; without one, the
    // connection's latest error text is used.
    const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    return message;
}

QString lastErrorMessage(sqlite3 *db)
{
    if (!db)
        return QStringLiteral("no database connection");
    return QString::fromUtf8(sqlite3_errmsg(db));
}

} // namespace persistence
