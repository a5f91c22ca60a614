#pragma once

#include <QString>

// Damage done to a database file the way a failing disk or an interrupted copy does it.
class DamagedDatabase
{
public:
    // Overwrites one leaf page in the middle of the b-tree of the table whose root page is
    // `rootPage` (neither its first leaf nor its last); the header and every other page stay
    // sound. The file keeps its size; its modification time changes unless `keepModificationTime`.
    // Returns the number of rows the page held, or -1 when the table has no such page.
    static int damageMiddleLeafOf(const QString &databasePath, int rootPage,
                                  bool keepModificationTime = false);
};
