#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <memory>

namespace persistence {

class SQLitePersistentObject;

// The process-wide map from "Class-pk" to the one record object of that row. It holds a shared
// reference to each record, so a registered record lives until it is removed or the map cleared.
// Thread-safe.
class IdentityMap
{
public:
    static IdentityMap &instance();

    std::shared_ptr<SQLitePersistentObject> find(const QString &key) const;
    // Stores the record under the key, replacing what was there.
    void insert(const QString &key, std::shared_ptr<SQLitePersistentObject> record);
    // Removes the key only when it holds this very record.
    void remove(const QString &key, const SQLitePersistentObject *record);
    void clear();

private:
    mutable QMutex m_mutex;
    QHash<QString, std::shared_ptr<SQLitePersistentObject>> m_records;
};

} // namespace persistence
