/*
 * Stores a record's collection properties (arrays, dictionaries and sets) in side tables named
 * after the owner's table and the property's column, one row per member, tied to the owner by
 * parent_pk. A member that is a record is saved and stored as its key and table name; any other
 * member is encoded through its ValueClass into object_data, with its class name in object_class.
 * writeCollections deletes a property's rows and writes them afresh, readCollections rebuilds each
 * collection from its rows, and deleteCollections removes them, optionally deleting the rows the
 * members refer to. Every statement runs on the shared manager's connection.
 */
#include "persistence/SideTables.h"

#include "persistence/NameMapping.h"
#include "persistence/RecordQueries.h"
#include "persistence/SQLiteInstanceManager.h"
#include "persistence/SQLitePersistentObject.h"
#include "persistence/SQLiteStatement.h"
#include "persistence/ValueClass.h"
#include "platform/SystemLog.h"

#include <sqlite3.h>

namespace persistence {

namespace {

using Storage = RecordClass::Storage;

void log(const QString &line)
{
    platform::SystemLog::agent(line);
}

sqlite3 *connection()
{
    return SQLiteInstanceManager::sharedManager().database();
}

// Table names come from the database when members are deleted; only plain names are used in SQL.
bool isPlainIdentifier(const QString &name)
{
    // Accepts only ASCII letters, digits and underscores, so "photo_2" passes while an empty name,
    // "a b" or a non-ASCII letter fails; a name that passes is spliced into SQL unquoted.
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

// The position of a member's key column in the insert statements below: arrays have an index,
// dictionaries a key, sets neither.
struct MemberSlot
{
    // Sets leave both fields at their defaults; only the field matching the storage kind is read.
    int arrayIndex = -1;
    QString dictionaryKey;
};

class CollectionWriter
{
public:
    // The name matches the one forEachCollection hands to readers: owner table "album" with column
    // "photos" gives "album_photos".
    CollectionWriter(const SQLitePersistentObject &owner, const RecordClass::Property &property,
                     Storage kind)
        : m_owner(owner)
        , m_kind(kind)
        , m_sideTable(owner.recordClass().tableName() + QLatin1Char('_') + property.columnName)
    {}

    void clear() const
    {
        // Removes every row for the owner's key, so the writes that follow replace the collection
        // instead of adding to it; a failure is logged and writing goes on.
        if (const auto error =
                executeSQL(connection(), QStringLiteral("delete from %1 where parent_pk = %2")
                                             .arg(m_sideTable)
                                             .arg(m_owner.pk())))
            log(QStringLiteral("Error deleting child rows in xref table for array: %1")
                    .arg(*error));
    }

    void write(const QVariant &member, const MemberSlot &slot) const
    {
        // A member record is saved first so that a new one has its key before that key is written
        // as fk; save()'s result is not checked. A dictionary member that is neither a record nor
        // a known value is skipped without a log line.
        if (const RecordPointer record = recordIn(member)) {
            record->save();
            writeRecordMember(*record, slot);
        } else if (const ValueClass *valueClass = ValueClass::forValue(member)) {
            writeValueMember(member, *valueClass, slot);
        } else if (m_kind == Storage::Array) {
            log(QStringLiteral("Could not save object at array index: %1").arg(slot.arrayIndex));
        } else if (m_kind == Storage::Set) {
            log(QStringLiteral("Could not save object from set"));
        }
    }

private:
    // Keys and class names are bound rather than spliced into the SQL, so any text is stored.
    void writeRecordMember(const SQLitePersistentObject &record, const MemberSlot &slot) const
    {
        QString sql;
        switch (m_kind) {
        case Storage::Array:
            sql =
                QStringLiteral(
                    "insert into %1 (parent_pk, array_index, fk, fk_table_name) values (%2, %3, %4, ?)")
                    .arg(m_sideTable)
                    .arg(m_owner.pk())
                    .arg(slot.arrayIndex)
                    .arg(record.pk());
            break;
        case Storage::Dictionary:
            sql =
                QStringLiteral(
                    "insert into %1 (parent_pk, dictionary_key, fk, fk_table_name) values (%2, ?, %3, ?)")
                    .arg(m_sideTable)
                    .arg(m_owner.pk())
                    .arg(record.pk());
            break;
        default:
            sql = QStringLiteral("insert into %1 (parent_pk, fk, fk_table_name) values (%2, %3, ?)")
                      .arg(m_sideTable)
                      .arg(m_owner.pk())
                      .arg(record.pk());
            break;
        }
        sqlite3 *db = connection();
        SQLiteStatement statement(db, sql);
        // Parameters are numbered in the order of the question marks: for a dictionary 1 is the
        // key and 2 the table name, otherwise 1 is the table name.
        int parameter = 1;
        if (m_kind == Storage::Dictionary)
            statement.bindText(parameter++, slot.dictionaryKey);
        statement.bindText(parameter, record.recordClass().tableName());
        // A failed prepare shows up here too, as step() then returns SQLITE_MISUSE.
        if (!statement.isValid() || statement.step() != SQLITE_DONE)
            log(QStringLiteral("Error inserting child rows in xref table for array: %1")
                    .arg(lastErrorMessage(db)));
    }

    void writeValueMember(const QVariant &member, const ValueClass &valueClass,
                          const MemberSlot &slot) const
    {
        QString sql;
        switch (m_kind) {
        case Storage::Array:
            sql =
                QStringLiteral(
                    "insert into %1 (parent_pk, array_index, object_data, object_class) values (%2, %3, ?, ?)")
                    .arg(m_sideTable)
                    .arg(m_owner.pk())
                    .arg(slot.arrayIndex);
            break;
        case Storage::Dictionary:
            sql =
                QStringLiteral(
                    "insert into %1 (parent_pk, dictionary_key, object_data, object_class) values (%2, ?, ?, ?)")
                    .arg(m_sideTable)
                    .arg(m_owner.pk());
            break;
        default:
            sql = QStringLiteral(
                      "insert into %1 (parent_pk, object_data, object_class) values (%2, ?, ?)")
                      .arg(m_sideTable)
                      .arg(m_owner.pk());
            break;
        }
        SQLiteStatement statement(connection(), sql);
        if (!statement.isValid())
            return; // skipped without a message, as a failed prepare always was
        // For a dictionary the key takes 1, the data 2 and the class name 3; for arrays and sets
        // the data takes 1 and the class name 2.
        int parameter = 1;
        if (m_kind == Storage::Dictionary)
            statement.bindText(parameter++, slot.dictionaryKey);
        // The value class decides between a blob and text for object_data; memberFromRow reads it
        // back by the same test.
        if (valueClass.shouldBeStoredInBlob())
            statement.bindBlob(parameter++, valueClass.sqlBlobRepresentationOfSelf(member));
        else
            statement.bindText(parameter++, valueClass.sqlColumnRepresentationOfSelf(member));
        statement.bindText(parameter, valueClass.className());
        if (statement.step() != SQLITE_DONE)
            log(QStringLiteral("Error inserting or updating cross-reference row"));
    }

    const SQLitePersistentObject &m_owner;
    Storage m_kind;
    QString m_sideTable;
};

QVariant memberFromRow(const SQLiteStatement &row, int fkColumn)
{
    // fkColumn points at fk; the next three columns are fk_table_name, object_data and
    // object_class, the order both select statements use. A null fk reads as 0, so fk below 1
    // marks a value member.
    const int fk = row.columnInt(fkColumn);
    if (fk < 1) {
        const ValueClass *valueClass = ValueClass::named(row.columnText(fkColumn + 3));
        if (!valueClass)
            return {};
        if (valueClass->shouldBeStoredInBlob())
            return valueClass->objectWithSQLBlobRepresentation(row.columnBlob(fkColumn + 2));
        // A null text column gives an invalid QVariant, which the readers drop.
        if (row.isNull(fkColumn + 2))
            return {};
        return valueClass->objectWithSqlColumnRepresentation(row.columnText(fkColumn + 2));
    }
    // A record member is found by mapping the stored table name back to a registered class and
    // querying that class by key; an unknown class or a missing row yields an invalid QVariant.
    const RecordClass *memberClass =
        RecordClass::named(classNameForTableName(row.columnText(fkColumn + 1)));
    if (!memberClass)
        return {};
    const RecordPointer member =
        RecordQueries::findFirstByCriteria(*memberClass, QStringLiteral("where pk = %1").arg(fk));
    return member ? QVariant::fromValue(member) : QVariant();
}

template<typename Visit>
void forEachCollection(const SQLitePersistentObject &owner, Visit visit)
{
    // Resolved once per class, so a class without collections costs nothing per record.
    const RecordClass &recordClass = owner.recordClass();
    // Each visit gets the property, its storage kind and its side table name, the owner's table
    // plus an underscore plus the column.
    for (const RecordClass::Property *property : recordClass.collectionProperties())
        visit(*property, recordClass.storageOf(*property),
              recordClass.tableName() + QLatin1Char('_') + property->columnName);
}

} // namespace

void SideTables::writeCollections(SQLitePersistentObject &owner)
{
    forEachCollection(owner,
                      [&](const RecordClass::Property &property, Storage kind, const QString &) {
                          // Transient collections are skipped, so their rows are neither cleared
                          // nor rewritten.
                          if (property.transient)
                              return;
                          const CollectionWriter writer(owner, property, kind);
                          writer.clear();
                          const QVariant collection = owner.valueAt(property.slot);
                          // Dictionaries are written in QVariantMap key order with their keys;
                          // arrays and sets both go through toList, and the index is stored only
                          // for arrays.
                          if (kind == Storage::Dictionary) {
                              const QVariantMap members = collection.toMap();
                              for (auto it = members.constBegin(); it != members.constEnd(); ++it)
                                  writer.write(it.value(), MemberSlot{-1, it.key()});
                          } else {
                              const QVariantList members = collection.toList();
                              for (int index = 0; index < members.size(); ++index)
                                  writer.write(members.at(index), MemberSlot{index, QString()});
                          }
                      });
}

void SideTables::readCollections(SQLitePersistentObject &owner)
{
    forEachCollection(owner, [&](const RecordClass::Property &property, Storage kind,
                                 const QString &table) {
        sqlite3 *db = connection();
        // dictionary_key comes first in this select, so fk sits at column 1 here and at column 0
        // in the select below.
        if (kind == Storage::Dictionary) {
            QVariantMap members;
            SQLiteStatement rows(
                db,
                QStringLiteral(
                    "SELECT dictionary_key, fk, fk_table_name, object_data, object_class FROM %1 WHERE parent_pk = %2")
                    .arg(table)
                    .arg(owner.pk()));
            while (rows.next()) {
                const QVariant member = memberFromRow(rows, 1);
                // Unreadable members are left out, so an array with rows at indexes 0, 1 and 2
                // whose row 1 cannot be read loads as two elements.
                if (member.isValid())
                    members.insert(rows.columnText(0), member);
            }
            // setValueAt marks the owner dirty, as every set does.
            owner.setValueAt(property.slot, members);
            return;
        }
        // Only arrays get an order; sets come back in whatever order SQLite returns.
        const QString order =
            kind == Storage::Array ? QStringLiteral(" order by array_index") : QString();
        QVariantList members;
        SQLiteStatement rows(
            db,
            QStringLiteral(
                "SELECT fk, fk_table_name, object_data, object_class FROM %1 WHERE parent_pk = %2%3")
                .arg(table)
                .arg(owner.pk())
                .arg(order));
        while (rows.next()) {
            const QVariant member = memberFromRow(rows, 0);
            if (member.isValid())
                members.append(member);
        }
        owner.setValueAt(property.slot, members);
    });
}

void SideTables::deleteCollections(const SQLitePersistentObject &owner, bool cascade)
{
    forEachCollection(owner, [&](const RecordClass::Property &, Storage, const QString &table) {
        sqlite3 *db = connection();
        // With cascade, each member row's referenced record is deleted from its own table first;
        // rows whose table name is null or not a plain identifier are skipped.
        if (cascade) {
            SQLiteStatement members(
                db, QStringLiteral("select fk_table_name, fk from %1 where parent_pk = %2")
                        .arg(table)
                        .arg(owner.pk()));
            while (members.next()) {
                const QString memberTable = members.columnText(0);
                if (members.isNull(0) || !isPlainIdentifier(memberTable))
                    continue;
                if (const auto error = executeSQL(db, QStringLiteral("delete from %1 where pk = %2")
                                                          .arg(memberTable)
                                                          .arg(members.columnInt(1))))
                    log(QStringLiteral("Error deleting foreign key rows in table: %1").arg(*error));
            }
        }
        // The side table's rows for the owner are deleted whether or not cascade is set.
        if (const auto error = executeSQL(
                db,
                QStringLiteral("DELETE FROM %1 WHERE parent_pk = %2").arg(table).arg(owner.pk())))
            log(QStringLiteral("Error deleting from foreign key table: %1").arg(*error));
    });
}

} // namespace persistence
