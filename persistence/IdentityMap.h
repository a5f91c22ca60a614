#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <memory>

namespace persistence {

class SQLitePersistentObject;

// The process-wide map from a stored row (class name and key, "Class-pk" as text) to the one record
// object of that row. It holds a shared reference to each record, so a registered record lives
// until it is removed or the map cleared. Thread-safe.
class IdentityMap
{
public:
    struct Key
    {
        QString className; // shares its text with the record class, so a key costs no allocation
        int pk = 0;
    };

    static IdentityMap &instance();

    std::shared_ptr<SQLitePersistentObject> find(const Key &key) const;
    // Stores the record under the key, replacing what was there.
    void insert(const Key &key, std::shared_ptr<SQLitePersistentObject> record);
    // Removes the key only when it holds this very record.
    void remove(const Key &key, const SQLitePersistentObject *record);
    void clear();

    // "Class-pk" split into its parts; a key with an empty class name when the text has no "-".
    static Key keyFromText(const QString &text);

private:
    using Records = QHash<int, std::shared_ptr<SQLitePersistentObject>>;

    mutable QMutex m_mutex;
    // By class name, then by key: a record costs one small entry.
    QHash<QString, Records> m_records;
};

} // namespace persistence
