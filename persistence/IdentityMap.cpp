#include "persistence/IdentityMap.h"

#include "persistence/SQLitePersistentObject.h"

namespace persistence {

IdentityMap &IdentityMap::instance()
{
    static IdentityMap map;
    return map;
}

std::shared_ptr<SQLitePersistentObject> IdentityMap::find(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_records.value(key);
}

void IdentityMap::insert(const QString &key, std::shared_ptr<SQLitePersistentObject> record)
{
    std::shared_ptr<SQLitePersistentObject> replaced;
    QMutexLocker lock(&m_mutex);
    auto it = m_records.find(key);
    if (it != m_records.end())
        replaced = std::exchange(*it, std::move(record));
    else
        m_records.insert(key, std::move(record));
    lock.unlock(); // a replaced record may be destroyed here, outside the lock
}

void IdentityMap::remove(const QString &key, const SQLitePersistentObject *record)
{
    std::shared_ptr<SQLitePersistentObject> removed;
    QMutexLocker lock(&m_mutex);
    auto it = m_records.find(key);
    if (it != m_records.end() && it->get() == record) {
        removed = std::move(*it);
        m_records.erase(it);
    }
    lock.unlock();
}

void IdentityMap::clear()
{
    QHash<QString, std::shared_ptr<SQLitePersistentObject>> records;
    {
        QMutexLocker lock(&m_mutex);
        records.swap(m_records);
    }
    // Records are released here, outside the lock: their teardown may touch the map.
}

} // namespace persistence
