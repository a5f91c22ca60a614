/*
 * Keeps one process-wide map from class name and primary key to the shared record, so each row is
 * loaded into at most one object. A mutex guards every access, and records taken out by insert,
 * remove or clear are destroyed only after it is unlocked.
 */
#include "persistence/IdentityMap.h"

#include "persistence/SQLitePersistentObject.h"

namespace persistence {

IdentityMap &IdentityMap::instance()
{
    static IdentityMap map;
    return map;
}

std::shared_ptr<SQLitePersistentObject> IdentityMap::find(const Key &key) const
{
    QMutexLocker lock(&m_mutex);
    const auto records = m_records.constFind(key.className);
    // A missing key gives an empty pointer, both when the class is absent and when the key is.
    return records == m_records.constEnd() ? nullptr : records->value(key.pk);
}

void IdentityMap::insert(const Key &key, std::shared_ptr<SQLitePersistentObject> record)
{
    std::shared_ptr<SQLitePersistentObject> replaced;
    QMutexLocker lock(&m_mutex);
    // operator[] creates the class's table and the slot when they are missing.
    std::shared_ptr<SQLitePersistentObject> &slot = m_records[key.className][key.pk];
    replaced = std::exchange(slot, std::move(record));
    lock.unlock(); // a replaced record may be destroyed here, outside the lock
}

void IdentityMap::remove(const Key &key, const SQLitePersistentObject *record)
{
    std::shared_ptr<SQLitePersistentObject> removed;
    QMutexLocker lock(&m_mutex);
    const auto records = m_records.find(key.className);
    if (records == m_records.end())
        return;
    const auto it = records->find(key.pk);
    // Comparing pointers keeps a stale object from evicting a newer record stored under the same
    // key.
    if (it != records->end() && it->get() == record) {
        removed = std::move(*it);
        records->erase(it);
    }
    lock.unlock();
}

void IdentityMap::clear()
{
    QHash<QString, Records> records;
    {
        QMutexLocker lock(&m_mutex);
        records.swap(m_records);
    }
    // Records are released here, outside the lock: their teardown may touch the map.
}

// "Photo-42" gives {"Photo", 42}; text without a dash, or starting with one, gives an empty key,
// and so does "Photo-x". Only the first dash splits, so "A-B-3" fails on "B-3".
IdentityMap::Key IdentityMap::keyFromText(const QString &text)
{
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash <= 0)
        return {};
    bool ok = false;
    const int pk = text.mid(dash + 1).toInt(&ok);
    return ok ? Key{text.left(dash), pk} : Key{};
}

} // namespace persistence
