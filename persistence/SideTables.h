#pragma once

namespace persistence {

class SQLitePersistentObject;

// Array, dictionary and set properties, stored one member per row in side tables named
// "<table>_<column>". A member is another record (its key and table) or a storable value (its
// column text or blob, and its value class name). In memory an array or a set is a QVariantList
// (a set's order means nothing) and a dictionary a QVariantMap.
//
// Use from the thread that uses the store, like the rest of it.
class SideTables
{
public:
    // Rewrites the side-table rows of every collection property; runs while the owner is saved.
    static void writeCollections(SQLitePersistentObject &owner);
    // Fills every collection property of a record just built from its row.
    static void readCollections(SQLitePersistentObject &owner);
    // Removes the owner's side-table rows, and with `cascade` the rows of the member records.
    static void deleteCollections(const SQLitePersistentObject &owner, bool cascade);
};

} // namespace persistence
