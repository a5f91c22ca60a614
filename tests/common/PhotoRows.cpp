#include "common/PhotoRows.h"

#include <QFile>

#include <sqlite3.h>

// Counts rows of p_s_photostream_entity through a read-only connection opened just for this call.
int photoRowCount(const QString &databasePath)
{
    sqlite3 *db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM p_s_photostream_entity", -1, &statement,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    // Closed even when the open failed, since SQLite can hand back a handle on failure; finalizing
    // or closing a null pointer does nothing.
    sqlite3_close(db);
    return count;
}
