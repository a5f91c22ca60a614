/*
 * Builds records and plain values out of a record class's table through the shared SQLite
 * connection. All the record-returning finds funnel into findSortedBy. That method checks the
 * table, runs "SELECT pk,*" and, for each row, reuses the object already registered for that key
 * or creates one, registers it, fills it through RowReader and SideTables, and marks it clean.
 * Counts and aggregates run a single statement and read its first column. performDynamicQuery
 * parses a name once per class into a findBy or aggregate call and caches the parse behind a
 * mutex.
 */
#include "persistence/RecordQueries.h"

#include "persistence/NameMapping.h"
#include "persistence/RecordClass.h"
#include "persistence/RowReader.h"
#include "persistence/SQLiteInstanceManager.h"
#include "persistence/SQLitePersistentObject.h"
#include "persistence/SQLiteStatement.h"
#include "persistence/SideTables.h"
#include "persistence/ValueClass.h"
#include "platform/SystemLog.h"

#include <QMutex>

namespace persistence {

namespace {

sqlite3 *connection()
{
    return SQLiteInstanceManager::sharedManager().database();
}

// A null column gives an invalid QVariant rather than empty text, so callers can tell the two
// apart.
QVariant textOrNull(const SQLiteStatement &statement, int column)
{
    return statement.isNull(column) ? QVariant() : QVariant(statement.columnText(column));
}

// A resolved dynamic query name.
struct DynamicQuery
{
    enum class Kind { FindBy, Aggregate } kind;
    QString property;
    QString op;
    bool withCriteria = false;
};

// "average" is accepted here and turned into SQL avg by aggregate().
bool isAggregateOp(const QString &op)
{
    static const QStringList ops{QStringLiteral("sum"),     QStringLiteral("avg"),
                                 QStringLiteral("average"), QStringLiteral("min"),
                                 QStringLiteral("max"),     QStringLiteral("count")};
    return ops.contains(op);
}

// Worked cases: "findByName:" keeps mid(6, 11 - 7), i.e. "Name", giving property "name".
// "sumOfRatioWithCriteria:" splits at the first "Of" into op "sum" and "RatioWithCriteria:"; the
// suffix is cut off, sets withCriteria and leaves "ratio". An unknown op or a name that is not a
// persistent property of the class yields nothing.
std::optional<DynamicQuery> parseDynamicQueryName(const RecordClass &recordClass,
                                                  const QString &name)
{
    DynamicQuery query;
    QString propertyText;
    if (name.startsWith(QLatin1String("findBy"))) {
        // A findBy name needs its trailing colon, which the mid() below drops together with the
        // "findBy" prefix.
        if (!name.endsWith(QLatin1Char(':')))
            return std::nullopt;
        query.kind = DynamicQuery::Kind::FindBy;
        propertyText = name.mid(6, name.size() - 7);
    } else {
        // The first "Of" splits the name, so an op cannot itself contain "Of".
        const qsizetype of = name.indexOf(QLatin1String("Of"));
        if (of < 0)
            return std::nullopt;
        query.kind = DynamicQuery::Kind::Aggregate;
        query.op = name.left(of);
        propertyText = name.mid(of + 2);
        const qsizetype withCriteria = propertyText.indexOf(QLatin1String("WithCriteria"));
        if (withCriteria >= 0) {
            // "WithCriteria" must be the final text, colon included, so "sumOfRatioWithCriteriaX"
            // is rejected.
            if (propertyText.mid(withCriteria) != QLatin1String("WithCriteria:"))
                return std::nullopt;
            propertyText.truncate(withCriteria);
            query.withCriteria = true;
        }
        if (!isAggregateOp(query.op))
            return std::nullopt;
    }
    query.property = stringByLowercasingFirstLetter(propertyText);
    if (query.property.isEmpty() || !recordClass.persistentProperty(query.property))
        return std::nullopt;
    return query;
}

} // namespace

// Example: start 10 and limit 20 add "LIMIT 10, 20", while start 0 and limit 0 add no limit piece.
// Sort and criteria texts go into the SQL verbatim.
QList<RecordPointer> RecordQueries::findSortedBy(const RecordClass &recordClass,
                                                 const QString &sort, qint64 start, qint64 limit,
                                                 const QString &criteria)
{
    // The table check comes first, so a table not yet created, or lacking columns for new
    // properties, is completed before it is queried.
    recordClass.tableCheck();
    const QString order = sort.isEmpty() ? QString() : QStringLiteral("ORDER BY %1 DESC").arg(sort);
    const QString limitPiece =
        start + limit == 0 ? QString() : QStringLiteral("LIMIT %1, %2").arg(start).arg(limit);
    const QString sql = QStringLiteral("SELECT pk,* FROM %1 %2 %3 %4")
                            .arg(recordClass.tableName(), criteria, order, limitPiece);

    SQLiteStatement statement(connection(), sql);
    // One reader serves the whole result: it maps columns to properties on the first row and
    // reuses that map for the rest.
    RowReader reader(recordClass, statement);
    QList<RecordPointer> records;
    while (statement.next()) {
        // Column 0 is the pk selected explicitly ahead of "*".
        const int pk = statement.columnInt(0);
        if (RecordPointer loaded = SQLitePersistentObject::registeredObject(recordClass, pk)) {
            records.append(std::move(loaded)); // this process's copy wins over the row
            continue;
        }
        RecordPointer record = recordClass.create();
        record->setPk(pk);
        SQLitePersistentObject::registerObjectInMemory(record); // first, so references back resolve
        reader.readRow(*record);
        // Side-table collections are read after the row values. makeClean comes last, so that
        // loading does not leave the record marked as changed.
        SideTables::readCollections(*record);
        record->makeClean();
        records.append(std::move(record));
    }
    return records;
}

QList<RecordPointer> RecordQueries::findByCriteria(const RecordClass &recordClass,
                                                   const QString &criteria)
{
    return findSortedBy(recordClass, QString(), 0, 0, criteria);
}

// Every matching row is loaded and registered, though only the first record is returned.
RecordPointer RecordQueries::findFirstByCriteria(const RecordClass &recordClass,
                                                 const QString &criteria)
{
    const QList<RecordPointer> records = findByCriteria(recordClass, criteria);
    return records.isEmpty() ? RecordPointer() : records.first();
}

RecordPointer RecordQueries::findByPK(const RecordClass &recordClass, int pk)
{
    // The identity map is checked before any SQL, so a registered record comes back even if its
    // row has since changed or gone.
    if (RecordPointer loaded = SQLitePersistentObject::registeredObject(recordClass, pk))
        return loaded;
    return findFirstByCriteria(recordClass, QStringLiteral("WHERE pk = %1").arg(pk));
}

QList<RecordPointer> RecordQueries::allObjects(const RecordClass &recordClass)
{
    return findByCriteria(recordClass, QString());
}

int RecordQueries::countByCriteria(const RecordClass &recordClass, const QString &criteria)
{
    recordClass.tableCheck();
    SQLiteStatement statement(
        connection(),
        QStringLiteral("SELECT COUNT(*) FROM %1 %2").arg(recordClass.tableName(), criteria));
    // A statement that fails to prepare is logged and counted as 0, the same as an empty table.
    if (!statement.isValid()) {
        platform::SystemLog::agent(QStringLiteral("Error determining count of rows in table %1")
                                       .arg(recordClass.tableName()));
        return 0;
    }
    return statement.next() ? statement.columnInt(0) : 0;
}

int RecordQueries::count(const RecordClass &recordClass)
{
    return countByCriteria(recordClass, QString());
}

// A null result reads as 0, while an unpreparable statement or a missing row gives -1.0.
double RecordQueries::performSQLAggregation(const QString &sql)
{
    SQLiteStatement statement(connection(), sql);
    if (!statement.isValid() || !statement.next())
        return -1.0;
    return statement.columnDouble(0);
}

QHash<QString, QString>
RecordQueries::sortedFieldValuesWithKeysForProperty(const RecordClass &recordClass,
                                                    const QString &propertyName)
{
    recordClass.tableCheck();
    // The property name is converted to its column name. Rows are ordered by that column, then pk,
    // and inserted keyed by the pk's text, such as "7".
    const QString column = stringAsSQLColumnName(propertyName);
    SQLiteStatement statement(connection(), QStringLiteral("SELECT pk, %1 FROM %2 ORDER BY %1, pk")
                                                .arg(column, recordClass.tableName()));
    QHash<QString, QString> values;
    while (statement.next())
        values.insert(statement.columnText(0),
                      statement.isNull(1) ? QString() : statement.columnText(1));
    return values;
}

QList<QVariantList> RecordQueries::pairedArraysForProperties(const RecordClass &recordClass,
                                                             const QStringList &propertyNames,
                                                             const QString &criteria)
{
    recordClass.tableCheck();
    QString sql = QStringLiteral("select pk");
    for (const QString &name : propertyNames)
        sql += QStringLiteral(", ") + stringAsSQLColumnName(name);
    sql += QStringLiteral(" FROM %1 %2 ORDER BY PK").arg(recordClass.tableName(), criteria);
    platform::SystemLog::agent(QStringLiteral("query:%1").arg(sql));

    // There is one list more than there are names: list 0 holds pk, and statement column i feeds
    // list i because pk occupies column 0.
    QList<QVariantList> lists(propertyNames.size() + 1);
    SQLiteStatement statement(connection(), sql);
    while (statement.next()) {
        lists[0].append(statement.columnInt(0));
        for (int i = 1; i < lists.size(); ++i)
            lists[i].append(textOrNull(statement, i));
    }
    return lists;
}

QList<QVariantList> RecordQueries::pairedArraySelect(const RecordClass &recordClass,
                                                     const QString &sql, int fieldCount)
{
    recordClass.tableCheck();
    sqlite3 *db = connection();
    // A negative field count gives no lists, though the rows are still stepped through.
    QList<QVariantList> lists(std::max(fieldCount, 0));
    {
        SQLiteStatement statement(db, sql);
        while (statement.next()) {
            for (int i = 0; i < lists.size(); ++i)
                lists[i].append(textOrNull(statement, i));
        }
    }
    // The statement's block ends before the connection's last error message is read and logged,
    // which happens on every call.
    platform::SystemLog::agent(QStringLiteral("errmsg %1").arg(lastErrorMessage(db)));
    return lists;
}

std::optional<QList<RecordPointer>> RecordQueries::findBy(const RecordClass &recordClass,
                                                          const QString &propertyName,
                                                          const QVariant &value)
{
    const RecordClass::Property *property = recordClass.persistentProperty(propertyName);
    if (!property)
        return std::nullopt;
    // The value's own class decides how it is searched. A value kept in a blob cannot be compared
    // with like, a value with a column representation is searched by that text, and anything else
    // by its toString().
    const ValueClass *valueClass = ValueClass::forValue(value);
    if (valueClass && valueClass->shouldBeStoredInBlob()) {
        platform::SystemLog::agent(QStringLiteral("*** Can't search on BLOB fields"));
        return std::nullopt;
    }
    const bool isNumber = valueClass && valueClass->className() == QLatin1String("NSNumber");
    const QString text = valueClass && valueClass->hasColumnRepresentation()
                             ? valueClass->sqlColumnRepresentationOfSelf(value)
                             : value.toString();
    // Quoting with doubled apostrophes keeps any text a single literal.
    QString literal = text;
    // Example: O'Brien becomes 'O''Brien', while an NSNumber 42 stays 42 and gives "WHERE column
    // like 42".
    if (!isNumber)
        literal = QLatin1Char('\'') +
                  QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
                  QLatin1Char('\'');
    return findByCriteria(recordClass,
                          QStringLiteral("WHERE %1 like ").arg(property->columnName) + literal);
}

std::optional<double> RecordQueries::aggregate(const RecordClass &recordClass, const QString &op,
                                               const QString &propertyName, const QString &criteria)
{
    const RecordClass::Property *property = recordClass.persistentProperty(propertyName);
    if (!property || !isAggregateOp(op))
        return std::nullopt;
    // "average" is the one op whose SQL name differs from its query name.
    const QString sqlOp = op == QLatin1String("average") ? QStringLiteral("avg") : op;
    // performSQLAggregation's result, including its -1.0 for a failed statement, is passed on as a
    // value. The optional is empty only for a bad op or property.
    return performSQLAggregation(
        QStringLiteral("select %1(%2) from %3 %4")
            .arg(sqlOp, property->columnName, recordClass.tableName(), criteria));
}

std::optional<QVariant> RecordQueries::performDynamicQuery(const RecordClass &recordClass,
                                                           const QString &name,
                                                           const QVariantList &arguments)
{
    // The cache is shared across calls and threads, keyed by class and name. Failed parses are
    // stored too, so an unresolvable name is parsed only once.
    static QMutex mutex;
    static QHash<QPair<const RecordClass *, QString>, std::optional<DynamicQuery>> resolved;
    std::optional<DynamicQuery> query;
    {
        QMutexLocker lock(&mutex);
        const auto key = qMakePair(&recordClass, name);
        auto it = resolved.constFind(key);
        if (it == resolved.constEnd())
            it = resolved.insert(key, parseDynamicQueryName(recordClass, name));
        // The mutex guards only the cache; the query itself runs outside the lock.
        query = *it;
    }
    if (!query)
        return std::nullopt;

    if (query->kind == DynamicQuery::Kind::FindBy) {
        const auto records = findBy(recordClass, query->property, arguments.value(0));
        // A name that resolves but whose search is refused yields an invalid QVariant, unlike an
        // unresolved name, which yields nothing.
        if (!records)
            return QVariant();
        return QVariant::fromValue(*records);
    }
    // Only WithCriteria names read an argument, taken as the criteria text. Other aggregates
    // ignore their arguments.
    const QString criteria = query->withCriteria ? arguments.value(0).toString() : QString();
    const auto result = aggregate(recordClass, query->op, query->property, criteria);
    return result ? QVariant(*result) : QVariant();
}

QList<RecordPointer> RecordQueries::findRelated(const SQLitePersistentObject &record,
                                                const RecordClass &relatedClass,
                                                const QString &column, const QString &filter)
{
    // The referring column is compared, in double quotes, with the record's memoryMapKey, so the
    // stored reference text must equal that key.
    const QString referringColumn = column.isEmpty() ? record.recordClass().tableName() : column;
    QString criteria =
        QStringLiteral("WHERE %1 = \"%2\"").arg(referringColumn, record.memoryMapKey());
    if (!filter.isEmpty())
        criteria += QStringLiteral(" AND %1").arg(filter);
    return findByCriteria(relatedClass, criteria);
}

QString RecordQueries::stringWithFormat(const QString &format, const QVariantList &list)
{
    QString result = format;
    // Only the first "%@" is replaced. With an empty list it becomes empty text, because value(0)
    // then gives an invalid QVariant.
    const qsizetype placeholder = result.indexOf(QLatin1String("%@"));
    if (placeholder >= 0)
        result.replace(placeholder, 2, list.value(0).toString());
    return result;
}

} // namespace persistence
