#pragma once

#include "persistence/TypeCode.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace persistence {

class RecordClass;
class SQLitePersistentObject;
class ValueClass;

// One property as a record class declares it.
struct PropertyDeclaration
{
    QString name;
    // "i", "q", "B", "c", "d", ... or "@\"ClassName\"" (see TypeCode).
    QByteArray typeCode;
    // Read-only properties are not persistent: they get no column and no by-name setter.
    bool readOnly = false;
    // For a property holding another record: that record's class. Naming it here makes sure the
    // class is known before the first table check or load.
    const RecordClass &(*recordClass)() = nullptr;
};

// What a record class declares; see SQLiteRecord for how a class provides it.
struct RecordDescription
{
    QString className;
    QList<PropertyDeclaration> properties;
    // Names that are kept in memory only. Unset: the parent's list (empty at the root).
    std::optional<QStringList> transients;
    // Indexes, each a list of property names. Unset: the parent's (none at the root).
    std::optional<QList<QStringList>> indices;
};

// The schema side of a record class: its properties, table and column names, and the table check
// that creates or completes its table. One instance per class, alive for the whole process and
// registered by class name. Thread-safe, except tableCheck(), which uses the shared connection.
class RecordClass
{
public:
    // Where a property's value lives.
    enum class Storage {
        IntegerColumn, // integer codes and B
        TextColumn,    // c and C, and references to other records
        RealColumn,    // f and d
        ValueColumn,   // an object of a storable value class
        Reference,     // an object of a record class: a TEXT column holding "Class-pk"
        Array,         // side tables, no column
        Dictionary,
        Set,
        NotStored,   // an object of a class that cannot be stored
        UnknownCode, // a type code the store does not know
    };

    struct Property
    {
        QString name;
        QString columnName;
        TypeCode type;
        bool readOnly;
        bool transient;
        const RecordClass &(*recordClassGetter)();
        int slot; // index of the value in a record of this class
    };

    using Factory = std::function<std::shared_ptr<SQLitePersistentObject>()>;

    RecordClass(RecordDescription description, const RecordClass *parent, Factory factory);
    ~RecordClass();
    RecordClass(const RecordClass &) = delete;
    RecordClass &operator=(const RecordClass &) = delete;

    // The class registered under a name, or null.
    static const RecordClass *named(const QString &className);

    const QString &className() const { return m_className; }
    const RecordClass *parent() const { return m_parent; }
    // True when this class is `other` or derives from it.
    bool isKindOf(const RecordClass &other) const;
    std::shared_ptr<SQLitePersistentObject> create() const { return m_factory(); }

    // Every declared property of the class and its ancestors, a subclass's declaration replacing
    // its ancestor's; a record's values are kept in this order.
    const QList<Property> &properties() const { return m_properties; }
    const Property *property(const QString &name) const;
    // The read-write properties (transient ones included).
    const QList<const Property *> &persistentProperties() const { return m_persistent; }
    const Property *persistentProperty(const QString &name) const;

    const QStringList &transients() const { return m_transients; }
    const std::optional<QList<QStringList>> &indices() const { return m_indices; }

    Storage storageOf(const Property &property) const;
    // The adapter of a ValueColumn property.
    const ValueClass *valueClassOf(const Property &property) const;
    // The class of a Reference property.
    const RecordClass *referencedClassOf(const Property &property) const;
    static bool isCollection(Storage storage);
    // The properties written in the record's own row: persistent, not transient, not collections.
    const QList<const Property *> &rowProperties() const;
    // The persistent array, dictionary and set properties, whose members live in side tables.
    const QList<const Property *> &collectionProperties() const;

    QString tableName() const;
    // "INSERT OR REPLACE INTO table (pk, column, ...) VALUES (?, ?, ...)" over rowProperties().
    const QString &saveStatement() const;
    // The statements that hand out the next key: read the table's counter, read its largest
    // stored key, and move the counter on (the new value bound as parameter 1).
    struct KeyStatements
    {
        QString readCounter;
        QString readLargestKey;
        QString advanceCounter;
    };
    const KeyStatements &keyStatements() const;
    // The table's column names in table order; empty when the table cannot be inspected.
    QStringList tableColumns() const;
    // Creates the table, its side tables, key counter row and indexes, and adds columns for new
    // properties. Runs once per class and process (again after forgetCheckedTables()).
    void tableCheck() const;
    static void forgetCheckedTables();

private:
    struct Resolved;
    const Resolved &resolved() const;

    QString m_className;
    const RecordClass *m_parent;
    Factory m_factory;
    QList<Property> m_properties;
    QList<const Property *> m_persistent;
    QStringList m_transients;
    std::optional<QList<QStringList>> m_indices;
    mutable std::unique_ptr<Resolved> m_resolved;
    mutable std::once_flag m_resolveOnce;
};

} // namespace persistence
