/*
 * Describes each record class: its properties merged from the parent class, how each property is
 * stored, and the SQL that creates, extends and writes its table. Constructing a class registers
 * it by name in a process-wide registry. On first use, resolved() consults that registry to tell
 * references to other record classes from value columns and collections. tableCheck runs once per
 * class until the checked set is cleared. It creates the main table, the collection side tables,
 * the key counter row and the indices, and adds columns for properties an existing table lacks.
 */
#include "persistence/RecordClass.h"

#include "persistence/NameMapping.h"
#include "persistence/PropertyValues.h"
#include "persistence/SQLiteInstanceManager.h"
#include "persistence/SQLiteStatement.h"
#include "persistence/ValueClass.h"
#include "platform/SystemLog.h"

#include <QHash>
#include <QMutex>
#include <QSet>

namespace persistence {

namespace {

// Name-to-class lookup shared by the process; the mutex guards each insert, lookup and removal.
struct Registry
{
    QMutex mutex;
    QHash<QString, const RecordClass *> classes;
};

Registry &registry()
{
    static Registry r;
    return r;
}

// Names of classes whose tables tableCheck has already handled; emptied by forgetCheckedTables.
struct CheckedTables
{
    QMutex mutex;
    QSet<QString> classNames;
};

CheckedTables &checkedTables()
{
    static CheckedTables c;
    return c;
}

bool isOneOf(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *candidate : names) {
        if (name == QLatin1String(candidate))
            return true;
    }
    return false;
}

void logError(const QString &format, const QString &error)
{
    platform::SystemLog::agent(format.arg(error));
}

// Runs a schema statement directly on the connection, logging SQLite's error text on failure.
void executeLogged(sqlite3 *db, const QString &sql)
{
    if (const auto error = executeSQL(db, sql))
        logError(QStringLiteral("Error Message: %1"), *error);
}

} // namespace

// Everything derived from the property types on first use; the three per-slot lists hold one entry
// per property, indexed by Property::slot.
struct RecordClass::Resolved
{
    QList<Storage> storage;                      // by slot
    QList<const ValueClass *> valueClasses;      // by slot
    QList<const RecordClass *> referenceClasses; // by slot
    QList<const Property *> rowProperties;
    QList<const Property *> collectionProperties;
    QString saveStatement;
    KeyStatements keyStatements;
};

RecordClass::RecordClass(RecordDescription description, const RecordClass *parent, Factory factory)
    : m_className(std::move(description.className))
    , m_parent(parent)
    , m_factory(std::move(factory))
{
    // Starts from the parent's properties, so inherited ones keep their slots and come first.
    QList<PropertyDeclaration> declarations;
    if (parent) {
        for (const Property &p : parent->properties())
            declarations.append({p.name, p.type.code(), p.readOnly, p.recordClassGetter});
        m_transients = parent->transients();
        m_indices = parent->indices();
    }
    for (const PropertyDeclaration &declaration : description.properties) {
        // A property redeclared under an inherited name replaces that declaration in place,
        // keeping its slot; new names are appended.
        auto replaced = std::find_if(declarations.begin(), declarations.end(),
                                     [&](const auto &d) { return d.name == declaration.name; });
        if (replaced != declarations.end())
            *replaced = declaration;
        else
            declarations.append(declaration);
    }
    // Own transients and indices, when given, replace the inherited ones wholly rather than adding
    // to them.
    if (description.transients)
        m_transients = *description.transients;
    if (description.indices)
        m_indices = description.indices;

    // Each property needs a bit in the PropertyValues mask, so more than 64 aborts the process.
    if (declarations.size() > PropertyValues::maximumSlots)
        qFatal("Record class %s declares more than %d properties", qPrintable(m_className),
               PropertyValues::maximumSlots);
    m_properties.reserve(declarations.size());
    for (const PropertyDeclaration &d : declarations) {
        // The slot is the property's position, and transient is taken from the final transient
        // list.
        m_properties.append(Property{d.name, stringAsSQLColumnName(d.name), TypeCode(d.typeCode),
                                     d.readOnly, m_transients.contains(d.name), d.recordClass,
                                     int(m_properties.size())});
    }
    // m_persistent holds pointers into m_properties, which gets no further appends after this
    // loop, so the pointers stay valid.
    for (const Property &p : m_properties) {
        if (!p.readOnly)
            m_persistent.append(&p);
    }

    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // Registration happens last; a later class with the same name replaces the entry.
    r.classes.insert(m_className, this);
}

RecordClass::~RecordClass()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // Removes the entry only when it still points here, so destroying a class that was replaced
    // leaves the newer one registered.
    if (r.classes.value(m_className) == this)
        r.classes.remove(m_className);
}

const RecordClass *RecordClass::named(const QString &className)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.classes.value(className);
}

bool RecordClass::isKindOf(const RecordClass &other) const
{
    // Walks this class and its ancestors, so a class is a kind of itself.
    for (const RecordClass *c = this; c; c = c->m_parent) {
        if (c == &other)
            return true;
    }
    return false;
}

const RecordClass::Property *RecordClass::property(const QString &name) const
{
    // Linear search over at most 64 properties, in slot order.
    for (const Property &p : m_properties) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

const RecordClass::Property *RecordClass::persistentProperty(const QString &name) const
{
    const Property *p = property(name);
    return p && !p->readOnly ? p : nullptr;
}

const RecordClass::Resolved &RecordClass::resolved() const
{
    // Resolved on first use, when every record class a property names has been registered.
    std::call_once(m_resolveOnce, [this] {
        // Built completely before being published to m_resolved; call_once makes concurrent first
        // callers wait for it.
        auto r = std::make_unique<Resolved>();
        for (const Property &p : m_properties) {
            Storage storage = Storage::UnknownCode;
            const ValueClass *valueClass = nullptr;
            const RecordClass *referenced = nullptr;
            switch (p.type.kind()) {
            case TypeCode::Kind::SignedInteger:
            case TypeCode::Kind::UnsignedInteger:
            case TypeCode::Kind::Bool:
                storage = Storage::IntegerColumn;
                break;
            case TypeCode::Kind::Character:
                storage = Storage::TextColumn;
                break;
            case TypeCode::Kind::Real:
                storage = Storage::RealColumn;
                break;
            case TypeCode::Kind::Other:
                break;
            case TypeCode::Kind::Object: {
                const QString &name = p.type.className();
                // A recordClassGetter takes precedence over the registry lookup by type name.
                referenced =
                    p.recordClassGetter ? &p.recordClassGetter() : RecordClass::named(name);
                // Collection names are checked before a registered record class, so NSMutableSet
                // gives Set even when referenced was found; a name that is none of these is not
                // stored.
                if (isOneOf(name, {"NSArray", "NSMutableArray"}))
                    storage = Storage::Array;
                else if (isOneOf(name, {"NSDictionary", "NSMutableDictionary"}))
                    storage = Storage::Dictionary;
                else if (isOneOf(name, {"NSSet", "NSMutableSet"}))
                    storage = Storage::Set;
                else if (referenced)
                    storage = Storage::Reference;
                else if ((valueClass = ValueClass::named(name)))
                    storage = Storage::ValueColumn;
                else
                    storage = Storage::NotStored;
                break;
            }
            }
            r->storage.append(storage);
            r->valueClasses.append(valueClass);
            // Only Reference storage keeps its referenced class; a collection's looked-up class is
            // dropped.
            r->referenceClasses.append(storage == Storage::Reference ? referenced : nullptr);
        }
        // Read-only properties are absent from m_persistent; collections go to side tables even
        // when transient, and other transient properties get no column.
        for (const Property *p : m_persistent) {
            if (isCollection(r->storage.at(p->slot)))
                r->collectionProperties.append(p);
            else if (!p->transient)
                r->rowProperties.append(p);
        }
        QString columns;
        QString placeholders;
        for (const Property *p : std::as_const(r->rowProperties)) {
            columns += QStringLiteral(", ") + p->columnName;
            placeholders += QStringLiteral(", ?");
        }
        // Example: row properties name and age give INSERT OR REPLACE INTO t (pk, name, age)
        // VALUES (?, ?, ?), with pk bound first.
        r->saveStatement = QStringLiteral("INSERT OR REPLACE INTO %1 (pk%2) VALUES (?%3)")
                               .arg(tableName(), columns, placeholders);
        // Written once per class: they run for every new record.
        r->keyStatements = {
            QStringLiteral("SELECT SEQ FROM SQLITESEQUENCE WHERE NAME='%1'").arg(tableName()),
            QStringLiteral("SELECT max(pk) FROM %1").arg(tableName()),
            QStringLiteral("UPDATE SQLITESEQUENCE set seq=?1 WHERE name='%1'").arg(tableName())};
        // Published only when complete; later calls return this object without taking any lock.
        m_resolved = std::move(r);
    });
    return *m_resolved;
}

RecordClass::Storage RecordClass::storageOf(const Property &property) const
{
    // Each accessor indexes the per-slot lists by the property's slot, so the property must belong
    // to this class.
    return resolved().storage.at(property.slot);
}

const ValueClass *RecordClass::valueClassOf(const Property &property) const
{
    return resolved().valueClasses.at(property.slot);
}

const RecordClass *RecordClass::referencedClassOf(const Property &property) const
{
    return resolved().referenceClasses.at(property.slot);
}

bool RecordClass::isCollection(Storage storage)
{
    // Array, dictionary and set properties live in their own tables, not in a row column.
    return storage == Storage::Array || storage == Storage::Dictionary || storage == Storage::Set;
}

const QList<const RecordClass::Property *> &RecordClass::rowProperties() const
{
    return resolved().rowProperties;
}

const QList<const RecordClass::Property *> &RecordClass::collectionProperties() const
{
    return resolved().collectionProperties;
}

const QString &RecordClass::saveStatement() const
{
    return resolved().saveStatement;
}

const RecordClass::KeyStatements &RecordClass::keyStatements() const
{
    return resolved().keyStatements;
}

QString RecordClass::tableName() const
{
    // Recomputed from the class name on each call; the name mapping caches the result.
    return tableNameForClassName(m_className);
}

QStringList RecordClass::tableColumns() const
{
    QStringList columns;
    // Asks SQLite for the table's columns; column 1 of each table_info row is the column name, and
    // a missing table gives an empty list.
    SQLiteStatement statement(SQLiteInstanceManager::sharedManager().database(),
                              QStringLiteral("pragma table_info(%1);").arg(tableName()));
    while (statement.next())
        columns.append(statement.columnText(1));
    return columns;
}

void RecordClass::tableCheck() const
{
    // The connection first: opening it may start a fresh file, which forgets the checked tables.
    // Without one nothing can be checked (the open failure is logged where it happened), and the
    // check runs once there is a connection.
    SQLiteInstanceManager &manager = SQLiteInstanceManager::sharedManager();
    sqlite3 *db = manager.database();
    if (!db)
        return;
    {
        CheckedTables &checked = checkedTables();
        QMutexLocker lock(&checked.mutex);
        if (checked.classNames.contains(m_className))
            return;
        checked.classNames.insert(m_className); // also when a step below fails: not retried
    }
    const QString table = tableName();

    // Example for class Photo with an integer count: CREATE TABLE IF NOT EXISTS photo (pk INTEGER
    // PRIMARY KEY, count INTEGER).
    QString create =
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (pk INTEGER PRIMARY KEY").arg(table);
    for (const Property *p : m_persistent) {
        if (p->transient)
            continue;
        const QString &column = p->columnName;
        switch (storageOf(*p)) {
        case Storage::IntegerColumn:
            create += QStringLiteral(", %1 INTEGER").arg(column);
            break;
        case Storage::TextColumn:
        // A reference is kept as text.
        case Storage::Reference:
            create += QStringLiteral(", %1 TEXT").arg(column);
            break;
        case Storage::RealColumn:
            create += QStringLiteral(", %1 REAL").arg(column);
            break;
        case Storage::ValueColumn:
            create += QStringLiteral(", %1 %2").arg(column,
                                                    valueClassOf(*p)->columnTypeForObjectStorage());
            break;
        case Storage::Array:
            // Each collection property gets a side table named table_column, keyed by the parent
            // row's pk; arrays also by position and dictionaries by key, while set rows have no
            // primary key.
            executeLogged(
                db,
                QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS %1_%2 (parent_pk, array_index INTEGER, fk INTEGER, fk_table_name TEXT, object_data TEXT, object_class BLOB, PRIMARY KEY (parent_pk, array_index))")
                    .arg(table, column));
            break;
        case Storage::Dictionary:
            executeLogged(
                db,
                QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS %1_%2 (parent_pk integer, dictionary_key TEXT, fk INTEGER, fk_table_name TEXT, object_data BLOB, object_class TEXT, PRIMARY KEY (parent_pk, dictionary_key))")
                    .arg(table, column));
            break;
        case Storage::Set:
            executeLogged(
                db,
                QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS %1_%2 (parent_pk INTEGER, fk INTEGER, fk_table_name TEXT, object_data BLOB, object_class TEXT)")
                    .arg(table, column));
            break;
        case Storage::NotStored:
        case Storage::UnknownCode:
            break;
        }
    }
    create += QLatin1Char(')');
    executeLogged(db, create);
    // The key counter table is shared by all record classes; INSERT OR IGNORE seeds this table's
    // counter at 0 only when no row exists, so an existing count is kept.
    executeLogged(
        db, QStringLiteral(
                "CREATE TABLE IF NOT EXISTS SQLITESEQUENCE (name TEXT PRIMARY KEY, seq INTEGER)"));
    executeLogged(db,
                  QStringLiteral("INSERT OR IGNORE INTO SQLITESEQUENCE (name,seq) VALUES ('%1', 0)")
                      .arg(table));

    if (m_indices) {
        for (const QStringList &index : *m_indices) {
            // Example: an index on importTimestamp and name for table photo becomes
            // photo_import_timestamp_name on (import_timestamp, name).
            QString indexName = table;
            QStringList columns;
            for (const QString &name : index) {
                const QString column = stringAsSQLColumnName(name);
                indexName += QLatin1Char('_') + column;
                columns.append(column);
            }
            // An index failure is logged with its table, and the remaining indices are still
            // tried.
            if (const auto error = executeSQL(
                    db, QStringLiteral("create index if not exists %1 on %2 (%3)")
                            .arg(indexName, table, columns.join(QStringLiteral(", "))))) {
                platform::SystemLog::agent(
                    QStringLiteral("Error creating indices on %1: %2").arg(table, *error));
            }
        }
    }

    // Columns for properties added since the table was created. Every type code the column
    // types above do not name gets TEXT here.
    const QStringList existing = tableColumns();
    // Runs even right after CREATE TABLE; then every column already exists and nothing is altered.
    for (const Property *p : m_persistent) {
        if (p->transient || existing.contains(p->columnName))
            continue;
        QString type;
        switch (storageOf(*p)) {
        case Storage::Reference:
            type = QStringLiteral("TEXT");
            break;
        case Storage::ValueColumn:
            type = valueClassOf(*p)->columnTypeForObjectStorage();
            break;
        case Storage::Array:
        case Storage::Dictionary:
        case Storage::Set:
        case Storage::NotStored:
            // This continue skips the whole property, so collections and unstored properties never
            // get an ALTER.
            continue;
        case Storage::IntegerColumn:
            type = QStringLiteral("INTEGER");
            break;
        case Storage::RealColumn:
            type = QStringLiteral("REAL");
            break;
        case Storage::TextColumn:
        case Storage::UnknownCode:
            type = QStringLiteral("TEXT");
            break;
        }
        // Unlike the statements above, this goes through the manager's update path rather than
        // executeSQL.
        manager.executeUpdateSQL(
            QStringLiteral("alter table %1 add column %2 %3").arg(table, p->columnName, type));
    }
}

void RecordClass::forgetCheckedTables()
{
    CheckedTables &checked = checkedTables();
    QMutexLocker lock(&checked.mutex);
    // Each class's next tableCheck then runs its statements again.
    checked.classNames.clear();
}

} // namespace persistence
