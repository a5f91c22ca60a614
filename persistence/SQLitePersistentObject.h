#pragma once

#include "persistence/PropertyValues.h"
#include "persistence/RecordClass.h"
#include "persistence/RecordQueries.h"

#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <memory>

struct sqlite3_stmt;

namespace persistence {

class KeyRun;
class SQLiteInstanceManager;
class SQLitePersistentObject;
using RecordPointer = std::shared_ptr<SQLitePersistentObject>;

// The base of every stored record: its key, dirty tracking, saving, deleting, reverting and the
// loading of rows. A record class declares its properties through a RecordClass (see SQLiteRecord
// for the convenient way) and keeps its values here, one boxed value per property.
//
// Threads: property values are guarded, so any thread may read and set them. Saving, deleting,
// reverting and the queries use the shared connection and run on one thread at a time (the photo
// library's work queue).
class SQLitePersistentObject : public std::enable_shared_from_this<SQLitePersistentObject>
{
public:
    virtual ~SQLitePersistentObject();
    SQLitePersistentObject(const SQLitePersistentObject &) = delete;
    SQLitePersistentObject &operator=(const SQLitePersistentObject &) = delete;

    const RecordClass &recordClass() const { return m_class; }

    int pk() const { return m_pk; }
    void setPk(int pk) { m_pk = pk; }
    void markDirty() { m_dirty = true; }
    void makeClean() { m_dirty = false; }
    bool isDirty() const { return m_dirty; }
    bool existsInDB() const { return m_pk > 0; }

    // Boxed value access by property name. Setting marks the record dirty first; unknown and
    // read-only names are ignored.
    QVariant value(const QString &propertyName) const;
    void setValue(const QString &propertyName, const QVariant &value);
    void takeValuesFromDictionary(const QVariantMap &values);
    // The same by slot, the property's index in recordClass().properties(); setting marks dirty.
    QVariant valueAt(int slot) const;
    void setValueAt(int slot, const QVariant &value);
    void setValuesAt(PropertyValues::SlotValues values);

    // Writes the record when it (or a record it refers to) is dirty; a new record gets its key
    // here. True when the record is stored as it is now: its row was written and committed (or
    // joined the caller's open transaction), or nothing needed writing. False when there is no
    // connection or the write or its commit failed; SQLite's reason is logged.
    bool save();
    void deleteObject() { deleteObjectCascade(false); }
    void deleteObjectCascade(bool cascade);
    static void deleteObject(const RecordClass &recordClass, int pk, bool cascade);

    void revert();
    void revertProperty(const QString &propertyName);
    void revertProperties(const QStringList &propertyNames);

    bool areAllPropertiesEqual(const SQLitePersistentObject &other) const;

    // "Class-pk", the record's key in the identity map and in references stored by other records.
    QString memoryMapKey() const;
    static QString memoryMapKeyForObject(const RecordClass &recordClass, int pk);

    // The process-wide identity map: one object per stored row.
    static void registerObjectInMemory(const RecordPointer &record);
    static void unregisterObject(const SQLitePersistentObject *record);
    static RecordPointer registeredObject(const QString &memoryMapKey);
    static RecordPointer registeredObject(const RecordClass &recordClass, int pk);
    // Empties the identity map and forgets which tables were checked.
    static void clearCache();

    // The current row of a statement as JSON-like text, for diagnostics.
    static QString sqlite3StmtToString(sqlite3_stmt *statement);

protected:
    // A new record: key -1, dirty.
    explicit SQLitePersistentObject(const RecordClass &recordClass);

private:
    // Reads the next key from the table's counter, or takes it from `run` when the run has
    // handed out keys for the table already.
    void allocateKey(SQLiteInstanceManager &manager, KeyRun *run);
    // Writes the record's new key to its table's counter.
    void advanceCounter(SQLiteInstanceManager &manager);
    bool bindAndWriteRow();
    bool propagateDirtinessFromReferences();
    void revertProperties(const QList<const RecordClass::Property *> &properties);
    bool compareProperties(const SQLitePersistentObject &other) const;

    const RecordClass &m_class;
    std::atomic_int m_pk{-1};
    std::atomic_bool m_dirty{true};
    bool m_alreadySaving = false;
    bool m_alreadyDeleting = false;
    mutable QMutex m_valuesMutex;
    PropertyValues m_values;
};

// Convenience base for a record class `Derived` (deriving from `Base`, the store's base record by
// default). `Derived` provides `static RecordDescription describe()` and a public default
// constructor; this template builds its RecordClass once and offers typed queries.
template<typename Derived, typename Base = SQLitePersistentObject>
class SQLiteRecord : public Base
{
public:
    using Pointer = std::shared_ptr<Derived>;

    static const RecordClass &staticRecordClass()
    {
        static const RecordClass recordClass(Derived::describe(), parentClass(),
                                             [] { return std::make_shared<Derived>(); });
        return recordClass;
    }

    static QList<Pointer> findSortedBy(const QString &sort, qint64 start, qint64 limit,
                                       const QString &criteria)
    {
        return cast(RecordQueries::findSortedBy(staticRecordClass(), sort, start, limit, criteria));
    }
    static QList<Pointer> findByCriteria(const QString &criteria)
    {
        return cast(RecordQueries::findByCriteria(staticRecordClass(), criteria));
    }
    static Pointer findFirstByCriteria(const QString &criteria)
    {
        return std::static_pointer_cast<Derived>(
            RecordQueries::findFirstByCriteria(staticRecordClass(), criteria));
    }
    static Pointer findByPK(int pk)
    {
        return std::static_pointer_cast<Derived>(RecordQueries::findByPK(staticRecordClass(), pk));
    }
    static QList<Pointer> allObjects() { return findByCriteria(QString()); }
    static int countByCriteria(const QString &criteria)
    {
        return RecordQueries::countByCriteria(staticRecordClass(), criteria);
    }
    static int count() { return countByCriteria(QString()); }

protected:
    SQLiteRecord()
        : Base(staticRecordClass())
    {}
    // For a record class that is itself derived from.
    explicit SQLiteRecord(const RecordClass &recordClass)
        : Base(recordClass)
    {}

private:
    static const RecordClass *parentClass()
    {
        if constexpr (std::is_same_v<Base, SQLitePersistentObject>)
            return nullptr;
        else
            return &Base::staticRecordClass();
    }

    static QList<Pointer> cast(const QList<RecordPointer> &records)
    {
        QList<Pointer> result;
        result.reserve(records.size());
        for (const RecordPointer &record : records)
            result.append(std::static_pointer_cast<Derived>(record));
        return result;
    }
};

} // namespace persistence

Q_DECLARE_METATYPE(persistence::RecordPointer)

namespace persistence {

// The record a boxed value holds, or null when it holds something else.
inline RecordPointer recordIn(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<RecordPointer>() ? value.value<RecordPointer>()
                                                                    : RecordPointer();
}

} // namespace persistence
