#pragma once

#include "persistence/RecordClass.h"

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

    // Writes the record when it (or a record it refers to) is dirty; a new record gets its key
    // here.
    void save();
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
    // Empties the identity map and forgets which tables were checked.
    static void clearCache();

    // Rows of the class's table, built into records through the identity map. `criteria` is SQL
    // inserted as it stands (normally starting with WHERE); `sort` is a column or expression,
    // ordered descending; no limit when start + limit is 0.
    static QList<RecordPointer> findSortedBy(const RecordClass &recordClass, const QString &sort,
                                             qint64 start, qint64 limit, const QString &criteria);
    static QList<RecordPointer> findByCriteria(const RecordClass &recordClass,
                                               const QString &criteria);
    static RecordPointer findFirstByCriteria(const RecordClass &recordClass,
                                             const QString &criteria);
    static RecordPointer findByPK(const RecordClass &recordClass, int pk);

    // The current row of a statement as JSON-like text, for diagnostics.
    static QString sqlite3StmtToString(sqlite3_stmt *statement);

protected:
    // A new record: key -1, dirty.
    explicit SQLitePersistentObject(const RecordClass &recordClass);

    // Typed accessors of subclasses go through these; the slot is the property's index in
    // recordClass().properties(). Setting marks the record dirty.
    QVariant valueAt(int slot) const;
    void setValueAt(int slot, const QVariant &value);

private:
    friend class RowReader;
    void bindAndWriteRow();
    bool propagateDirtinessFromReferences();
    void revertProperties(const QList<const RecordClass::Property *> &properties);
    bool compareProperties(const SQLitePersistentObject &other) const;

    const RecordClass &m_class;
    std::atomic_int m_pk{-1};
    std::atomic_bool m_dirty{true};
    bool m_alreadySaving = false;
    bool m_alreadyDeleting = false;
    mutable QMutex m_valuesMutex;
    QList<QVariant> m_values;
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
        return cast(SQLitePersistentObject::findSortedBy(staticRecordClass(), sort, start, limit,
                                                         criteria));
    }
    static QList<Pointer> findByCriteria(const QString &criteria)
    {
        return cast(SQLitePersistentObject::findByCriteria(staticRecordClass(), criteria));
    }
    static Pointer findFirstByCriteria(const QString &criteria)
    {
        return std::static_pointer_cast<Derived>(
            SQLitePersistentObject::findFirstByCriteria(staticRecordClass(), criteria));
    }
    static Pointer findByPK(int pk)
    {
        return std::static_pointer_cast<Derived>(
            SQLitePersistentObject::findByPK(staticRecordClass(), pk));
    }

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
