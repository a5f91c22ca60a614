/*
 * Gives each stored record its values and the work of saving, deleting, reverting, comparing and
 * registering it. Values sit in slot-indexed storage behind a mutex, and every setter marks the
 * record dirty. save() checks the class's table, skips a clean record unless a record it refers to
 * is dirty, allocates a key and writes the row through the shared manager's connection, then
 * registers the record in the identity map. Deleting and reverting take the record out of that map
 * first, and comparing uses a thread-local set to end cycles between records. clearCache() empties
 * the map and the checked-table list; the manager calls it when a database file is moved aside or
 * deleted.
 */
#include "persistence/SQLitePersistentObject.h"

#include "persistence/IdentityMap.h"
#include "persistence/KeyRun.h"
#include "persistence/NameMapping.h"
#include "persistence/SQLiteInstanceManager.h"
#include "persistence/SQLiteSavepoint.h"
#include "persistence/SQLiteStatement.h"
#include "persistence/SideTables.h"
#include "persistence/ValueClass.h"
#include "platform/SystemLog.h"

#include <QDateTime>
#include <QSet>

#include <cmath>
#include <optional>
#include <sqlite3.h>

namespace persistence {

namespace {

void log(const QString &line)
{
    platform::SystemLog::agent(line);
}

// True only when the value holds a record and that record is dirty; any plain value gives false.
bool holdsDirtyRecord(const QVariant &value)
{
    const RecordPointer record = recordIn(value);
    return record && record->isDirty();
}

// Records being compared on this thread, so that records referring to each other end the
// recursion.
thread_local QSet<const SQLitePersistentObject *> recordsBeingCompared;

} // namespace

SQLitePersistentObject::SQLitePersistentObject(const RecordClass &recordClass)
    : m_class(recordClass)
{}

// A registered record is kept alive by the identity map, so a record being destroyed is never
// registered and there is nothing to remove from the map.
SQLitePersistentObject::~SQLitePersistentObject() = default;

QVariant SQLitePersistentObject::valueAt(int slot) const
{
    QMutexLocker lock(&m_valuesMutex);
    return m_values.value(slot);
}

void SQLitePersistentObject::setValueAt(int slot, const QVariant &value)
{
    // The record turns dirty even when the new value equals the old one, because nothing here
    // compares them.
    markDirty();
    QMutexLocker lock(&m_valuesMutex);
    m_values.setValue(slot, value);
}

void SQLitePersistentObject::setValuesAt(PropertyValues::SlotValues values)
{
    markDirty();
    QMutexLocker lock(&m_valuesMutex);
    m_values.setValues(std::move(values));
}

QVariant SQLitePersistentObject::value(const QString &propertyName) const
{
    // Reading goes through property() while setValue() accepts only persistent properties, so a
    // name the class does not know reads as an invalid QVariant and is silently ignored when set.
    const RecordClass::Property *property = m_class.property(propertyName);
    return property ? valueAt(property->slot) : QVariant();
}

void SQLitePersistentObject::setValue(const QString &propertyName, const QVariant &value)
{
    if (const RecordClass::Property *property = m_class.persistentProperty(propertyName))
        setValueAt(property->slot, value);
}

void SQLitePersistentObject::takeValuesFromDictionary(const QVariantMap &values)
{
    // Each key goes through setValue() on its own, so an unknown key is skipped and every known
    // one marks the record dirty.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        setValue(it.key(), it.value());
}

// ---- saving ----

bool SQLitePersistentObject::propagateDirtinessFromReferences()
{
    // Only object-typed properties are looked at, and only one level deep: the value itself, or
    // the direct members of a list or map. The first dirty record found ends the search.
    for (const RecordClass::Property *property : m_class.persistentProperties()) {
        if (!property->type.isObject())
            continue;
        const QVariant value = valueAt(property->slot);
        if (holdsDirtyRecord(value))
            return true;
        if (value.metaType().id() == QMetaType::QVariantList) {
            for (const QVariant &member : value.toList()) {
                if (holdsDirtyRecord(member))
                    return true;
            }
        } else if (value.metaType().id() == QMetaType::QVariantMap) {
            for (const QVariant &member : value.toMap()) {
                if (holdsDirtyRecord(member))
                    return true;
            }
        }
    }
    return false;
}

bool SQLitePersistentObject::save()
{
    // A record reached again through references while it is being saved reports success and leaves
    // the row to the outer save.
    if (m_alreadySaving)
        return true; // the save under way writes it
    m_alreadySaving = true;
    m_class.tableCheck();

    // A key of 0 means the record was never set up; a negative key means it has no row yet and
    // gets one from allocateKey() below.
    if (m_pk == 0) {
        log(QStringLiteral(
                "Object of type '%1' seems to be uninitialised, perhaps init does not call super init.")
                .arg(m_class.className()));
        return false;
    }
    // A clean record with a dirty referenced record is still written, because bindAndWriteRow()
    // saves each referenced record before binding its key.
    if (!m_dirty && propagateDirtinessFromReferences())
        m_dirty = true;
    if (!m_dirty) {
        m_alreadySaving = false;
        return true;
    }
    m_dirty = false;

    SQLiteInstanceManager &manager = SQLiteInstanceManager::sharedManager();
    sqlite3 *db = manager.database();
    bool stored = false;
    if (!db) {
        log(QStringLiteral("Error preparing save SQL: %1").arg(lastErrorMessage(db)));
    } else {
        // The key allocation and the row write commit together, so no other writer can take the
        // same key in between and a crash cannot leave a key without its row. Inside a
        // transaction the caller opened (a scan pass) they already do: a savepoint of its own
        // would only copy the pages each row touches into a sub-journal.
        const bool inCallersTransaction = !sqlite3_get_autocommit(db);
        std::optional<SQLiteSavepoint> transaction;
        if (!inCallersTransaction)
            transaction.emplace(db, &manager.statementCache());
        // Keys handed out in a run stay valid only while the caller's transaction keeps other
        // writers out.
        KeyRun *run = manager.keyRun();
        // Outside a caller's transaction another writer may take keys between saves, so any keys
        // the run still remembers are dropped.
        if (run && !inCallersTransaction)
            run->forgetKeys();
        // The run is offered only inside the caller's transaction, where the keys it hands out
        // cannot be taken by another writer.
        if (m_pk < 0)
            allocateKey(manager, inCallersTransaction ? run : nullptr);
        stored = bindAndWriteRow();
        // Committed also when the row write failed: the key stays used, as the record holds it.
        if (transaction && transaction->isActive() && !transaction->release()) {
            log(QStringLiteral("Error committing row in table %1: %2")
                    .arg(m_class.tableName(), transaction->errorMessage()));
            stored = false;
        }
    }

    // The record is registered even when the write failed, and only when a shared pointer owns it;
    // otherwise weak_from_this() yields null.
    if (const RecordPointer self = weak_from_this().lock())
        registerObjectInMemory(self);
    m_alreadySaving = false;
    return stored;
}

void SQLitePersistentObject::allocateKey(SQLiteInstanceManager &manager, KeyRun *run)
{
    sqlite3 *db = manager.database();
    StatementCache &cache = manager.statementCache();
    const RecordClass::KeyStatements &statements = m_class.keyStatements();
    // A key from the run skips both lookups below; the counter is still moved up to it.
    if (const std::optional<int> next = run ? run->takeNextKey(m_class) : std::nullopt) {
        m_pk = *next;
        advanceCounter(manager);
        return;
    }
    std::optional<int> stored;
    {
        // Each lease lives only inside its braces, so it is given back before the next statement
        // is acquired.
        const StatementCache::Lease select = cache.acquire(db, statements.readCounter);
        if (!select->isValid()) {
            log(QStringLiteral("Error determining next PK value in table %1")
                    .arg(m_class.tableName()));
            return;
        }
        if (select->next())
            stored = select->columnInt(0);
    }
    // Without a counter row no key is assigned and m_pk keeps its negative value.
    if (!stored)
        return;
    // A counter behind the stored rows (an older program, a restored file) would hand out keys
    // that are taken, and "INSERT OR REPLACE" would overwrite those photos: allocate past both.
    // The key is the table's rowid, so its largest value is one lookup.
    int largest = 0;
    {
        const StatementCache::Lease select = cache.acquire(db, statements.readLargestKey);
        if (select->isValid() && select->next())
            largest = select->columnInt(0);
    }
    // With a counter of 41 and a largest stored key of 57 the new key is 58; with a counter of 60
    // it is 61.
    m_pk = std::max(*stored, largest) + 1;
    if (run)
        run->handedOut(m_class, m_pk);
    advanceCounter(manager);
}

void SQLitePersistentObject::advanceCounter(SQLiteInstanceManager &manager)
{
    // The new value is bound rather than written into the text, so the statement is parsed once
    // per connection instead of once per record.
    sqlite3 *db = manager.database();
    const StatementCache::Lease update =
        manager.statementCache().acquire(db, m_class.keyStatements().advanceCounter);
    if (update->isValid())
        update->bindInt(1, m_pk);
    // A statement that failed to prepare is logged the same way as a step that did not finish.
    if (!update->isValid() || update->step() != SQLITE_DONE)
        log(QStringLiteral("Error Message: %1").arg(lastErrorMessage(db)));
}

bool SQLitePersistentObject::bindAndWriteRow()
{
    SQLiteInstanceManager &manager = SQLiteInstanceManager::sharedManager();
    sqlite3 *db = manager.database();
    const QList<const RecordClass::Property *> &properties = m_class.rowProperties();
    const StatementCache::Lease lease =
        manager.statementCache().acquire(db, m_class.saveStatement());
    SQLiteStatement &statement = *lease;
    if (!statement.isValid()) {
        log(QStringLiteral("Error preparing save SQL: %1").arg(lastErrorMessage(db)));
        return false;
    }
    // Parameter 1 is the key; row properties follow from 2 in rowProperties() order, which has to
    // match the parameter order of saveStatement().
    statement.bindInt(1, m_pk);
    int parameter = 2;
    for (const RecordClass::Property *property : properties) {
        const int index = parameter++;
        const QVariant value = valueAt(property->slot);
        // A property with no value is stored as NULL whatever its type.
        if (PropertyValues::isAbsent(value)) {
            statement.bindNull(index);
            continue;
        }
        switch (property->type.kind()) {
        case TypeCode::Kind::SignedInteger:
        case TypeCode::Kind::UnsignedInteger:
        case TypeCode::Kind::Bool:
        case TypeCode::Kind::Character:
        case TypeCode::Kind::Real: {
            // Scalars are written as their decimal text; a flag as 1 or 0.
            const ValueClass *valueClass = ValueClass::forValue(value);
            // Without a ValueClass for the value, its QVariant text form is stored instead.
            statement.bindText(index, valueClass ? valueClass->sqlColumnRepresentationOfSelf(value)
                                                 : value.toString());
            break;
        }
        case TypeCode::Kind::Object:
            // The referenced record is saved first and the column holds its memory map key, such
            // as "Album-7" for class Album with key 7.
            if (const RecordPointer record = recordIn(value)) {
                record->save();
                statement.bindText(index, record->memoryMapKey());
            } else if (const ValueClass *valueClass = ValueClass::forValue(value)) {
                if (valueClass->shouldBeStoredInBlob())
                    statement.bindBlob(index, valueClass->sqlBlobRepresentationOfSelf(value));
                else
                    statement.bindText(index, valueClass->sqlColumnRepresentationOfSelf(value));
            } else {
                statement.bindNull(index);
            }
            break;
        case TypeCode::Kind::Other:
            statement.bindNull(index);
            break;
        }
    }
    // Collections take no parameter: their side-table rows are rewritten before the row itself.
    SideTables::writeCollections(*this);
    if (statement.step() != SQLITE_DONE) {
        log(QStringLiteral("Error inserting or updating row"));
        return false;
    }
    return true;
}

// ---- deleting ----

void SQLitePersistentObject::deleteObjectCascade(bool cascade)
{
    // A record without a row, or one already being deleted through a reference cycle, is left
    // alone.
    if (m_pk < 0 || m_alreadyDeleting)
        return;
    m_alreadyDeleting = true;
    // Holding this pointer keeps the record alive after the identity map lets go of it below.
    const RecordPointer keepAlive = weak_from_this().lock(); // the map may hold the last reference
    unregisterObject(this);

    sqlite3 *db = SQLiteInstanceManager::sharedManager().database();
    if (const auto error = executeSQL(db, QStringLiteral("DELETE FROM %1 WHERE pk = %2")
                                              .arg(m_class.tableName())
                                              .arg(m_pk.load())))
        log(QStringLiteral("Error deleting row in table: %1").arg(*error));

    // Only reference-stored properties cascade here, and they do so whatever `cascade` says; the
    // flag reaches only the side-table deletion.
    for (const RecordClass::Property *property : m_class.persistentProperties()) {
        if (m_class.storageOf(*property) != RecordClass::Storage::Reference)
            continue;
        // A record this one refers to is always deleted along with it.
        if (const RecordPointer referenced = recordIn(valueAt(property->slot)))
            referenced->deleteObjectCascade(true);
    }
    SideTables::deleteCollections(*this, cascade);
    m_alreadyDeleting = false;
}

void SQLitePersistentObject::deleteObject(const RecordClass &recordClass, int pk, bool cascade)
{
    if (pk < 0)
        return;
    if (const RecordPointer record = RecordQueries::findByPK(recordClass, pk))
        record->deleteObjectCascade(cascade);
}

// ---- reverting ----

void SQLitePersistentObject::revert()
{
    revertProperties(m_class.persistentProperties());
}

void SQLitePersistentObject::revertProperty(const QString &propertyName)
{
    revertProperties(QStringList{propertyName});
}

void SQLitePersistentObject::revertProperties(const QStringList &propertyNames)
{
    QList<const RecordClass::Property *> properties;
    for (const QString &name : propertyNames) {
        if (const RecordClass::Property *property = m_class.persistentProperty(name))
            properties.append(property);
    }
    revertProperties(properties);
}

void SQLitePersistentObject::revertProperties(
    const QList<const RecordClass::Property *> &properties)
{
    // Reverting needs a stored row to read the saved values from.
    if (!existsInDB()) {
        log(QStringLiteral("Object must exist in database before it can be reverted."));
        return;
    }
    const RecordPointer self = weak_from_this().lock();
    // The record is out of the identity map while its stored copy is looked up, and goes back in
    // afterwards only when a shared pointer owns it.
    unregisterObject(this);
    if (const RecordPointer fresh = RecordQueries::findByPK(m_class, m_pk)) {
        for (const RecordClass::Property *property : properties) {
            const QVariant stored = fresh->valueAt(property->slot);
            // Only differing values are copied, but each copy goes through setValueAt(), so any
            // difference leaves the record dirty.
            if (stored != valueAt(property->slot))
                setValueAt(property->slot, stored);
        }
    }
    if (self)
        registerObjectInMemory(self);
}

// ---- comparing ----

bool SQLitePersistentObject::areAllPropertiesEqual(const SQLitePersistentObject &other) const
{
    // The other record's class must be this one's class or derived from it; the check is not
    // symmetric.
    if (!other.m_class.isKindOf(m_class))
        return false;
    recordsBeingCompared.insert(this);
    const bool equal = compareProperties(other);
    recordsBeingCompared.remove(this);
    return equal;
}

bool SQLitePersistentObject::compareProperties(const SQLitePersistentObject &other) const
{
    bool equal = true;
    for (const RecordClass::Property *property : m_class.persistentProperties()) {
        const QVariant a = valueAt(property->slot);
        const QVariant b = other.valueAt(property->slot);
        // A property missing on either side counts as equal.
        if (PropertyValues::isAbsent(a) || PropertyValues::isAbsent(b))
            continue;
        const RecordPointer recordA = recordIn(a);
        const RecordPointer recordB = recordIn(b);
        // Records are equal only when they are the same object; plain values use QVariant
        // equality.
        const bool same = recordA || recordB ? recordA == recordB : a == b;
        if (!same) {
            // Numbers within 0.001 as floats count as equal: 1.0 and 1.0005 match, 1.0 and 1.002
            // do not.
            const bool closeNumbers =
                isNumber(a) && isNumber(b) && std::fabs(a.toFloat() - b.toFloat()) < 0.001f;
            // Dates count as equal only when they fall on the same millisecond, so differences
            // below a millisecond are ignored.
            const bool closeDates = a.metaType().id() == QMetaType::QDateTime &&
                                    b.metaType().id() == QMetaType::QDateTime &&
                                    std::llabs(a.toDateTime().msecsTo(b.toDateTime())) < 1;
            if (!closeNumbers && !closeDates)
                equal = false;
        }
        // Two referenced records that are not in the set of records being compared are compared in
        // depth, and a difference there ends the comparison at once; a record already in the set
        // is not compared again, which ends cycles.
        if (recordA && recordB && !recordsBeingCompared.contains(recordA.get()) &&
            !recordsBeingCompared.contains(recordB.get()) &&
            !recordA->areAllPropertiesEqual(*recordB))
            return false;
    }
    return equal;
}

// ---- identity map ----

QString SQLitePersistentObject::memoryMapKey() const
{
    return memoryMapKeyForObject(m_class, m_pk);
}

QString SQLitePersistentObject::memoryMapKeyForObject(const RecordClass &recordClass, int pk)
{
    // The key is the class name, a dash and the primary key, so class Album with key 7 gives
    // "Album-7".
    return recordClass.className() + QLatin1Char('-') + QString::number(pk);
}

void SQLitePersistentObject::registerObjectInMemory(const RecordPointer &record)
{
    // The map is keyed by class name and key, matching the text form memoryMapKey() gives.
    IdentityMap::instance().insert({record->recordClass().className(), record->pk()}, record);
}

void SQLitePersistentObject::unregisterObject(const SQLitePersistentObject *record)
{
    IdentityMap::instance().remove({record->recordClass().className(), record->pk()}, record);
}

RecordPointer SQLitePersistentObject::registeredObject(const QString &memoryMapKey)
{
    return IdentityMap::instance().find(IdentityMap::keyFromText(memoryMapKey));
}

RecordPointer SQLitePersistentObject::registeredObject(const RecordClass &recordClass, int pk)
{
    return IdentityMap::instance().find({recordClass.className(), pk});
}

void SQLitePersistentObject::clearCache()
{
    IdentityMap::instance().clear();
    RecordClass::forgetCheckedTables();
}

QString SQLitePersistentObject::sqlite3StmtToString(sqlite3_stmt *statement)
{
    // Builds a JSON-like line of each column's name and text value for logging; a NULL column
    // shows as "(null)".
    QStringList columns;
    const int count = sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
        columns << QStringLiteral("{\"column\":\"%1\",\"value\":\"%2\"}")
                       .arg(QString::fromUtf8(sqlite3_column_name(statement, i)),
                            QString::fromUtf8(text ? text : "(null)"));
    }
    return QStringLiteral("{\"statement\":[%1]}").arg(columns.join(QLatin1Char(',')));
}

} // namespace persistence
