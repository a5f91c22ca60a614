#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace persistence {

class RecordClass;
class SQLitePersistentObject;
using RecordPointer = std::shared_ptr<SQLitePersistentObject>;

// The query side of the store, as operations of a record class: rows of the class's table built
// into records (through the identity map, so a row already loaded in this process comes back as
// the same object), counts, aggregates and raw column values.
//
// Criteria and sort texts are SQL inserted as they stand; callers build them from trusted parts.
// Failures give empty lists, 0 or -1.0, never exceptions. Use from one thread at a time (the
// shared connection's), like the rest of the store.
class RecordQueries
{
public:
    // "SELECT pk,* FROM table criteria ORDER BY sort DESC LIMIT start, limit"; no order piece
    // without a sort, no limit piece when start + limit is 0.
    static QList<RecordPointer> findSortedBy(const RecordClass &recordClass, const QString &sort,
                                             qint64 start, qint64 limit, const QString &criteria);
    static QList<RecordPointer> findByCriteria(const RecordClass &recordClass,
                                               const QString &criteria);
    // Reads every matching row and answers the first record.
    static RecordPointer findFirstByCriteria(const RecordClass &recordClass,
                                             const QString &criteria);
    // The registered record of that key, or the stored row; null when neither exists.
    static RecordPointer findByPK(const RecordClass &recordClass, int pk);
    static QList<RecordPointer> allObjects(const RecordClass &recordClass);

    static int countByCriteria(const RecordClass &recordClass, const QString &criteria);
    static int count(const RecordClass &recordClass);
    // The first column of the first row as a number (null reads as 0); -1.0 when the SQL cannot
    // be prepared or gives no row.
    static double performSQLAggregation(const QString &sql);

    // Each row's key (decimal text) mapped to the column's text; a null QString for a null column.
    static QHash<QString, QString>
    sortedFieldValuesWithKeysForProperty(const RecordClass &recordClass,
                                         const QString &propertyName);
    // N + 1 lists ordered by key: list 0 the keys (int), list i the text of property i or a null
    // QVariant where the column is null.
    static QList<QVariantList> pairedArraysForProperties(const RecordClass &recordClass,
                                                         const QStringList &propertyNames,
                                                         const QString &criteria = QString());
    // N lists, list i holding each row's column i as text or a null QVariant.
    static QList<QVariantList> pairedArraySelect(const RecordClass &recordClass, const QString &sql,
                                                 int fieldCount);

    // Records whose `propertyName` column holds `value` (compared with "like"). Text values are
    // quoted with their apostrophes doubled, so any text is found safely; numbers stand unquoted.
    // Nothing when the class has no such persistent property or the value is stored in a blob.
    static std::optional<QList<RecordPointer>>
    findBy(const RecordClass &recordClass, const QString &propertyName, const QVariant &value);
    // "select op(column) from table criteria" for op sum, avg, average, min, max or count;
    // nothing for another op or an unknown property.
    static std::optional<double> aggregate(const RecordClass &recordClass, const QString &op,
                                           const QString &propertyName,
                                           const QString &criteria = QString());

    // The name-based form of the two operations above: "findByName:", "maxOfCount",
    // "sumOfRatioWithCriteria:". `arguments` carries the value or the criteria. Nothing when the
    // name does not resolve for this class. A name is resolved once per class.
    static std::optional<QVariant> performDynamicQuery(const RecordClass &recordClass,
                                                       const QString &name,
                                                       const QVariantList &arguments = {});

    // Records of `relatedClass` whose column `column` refers to `record`, optionally narrowed by
    // `filter` (SQL, appended with AND). Without a column, the record's table name is the column.
    static QList<RecordPointer> findRelated(const SQLitePersistentObject &record,
                                            const RecordClass &relatedClass,
                                            const QString &column = QString(),
                                            const QString &filter = QString());

    // The format with its first "%@" replaced by the list's first element.
    static QString stringWithFormat(const QString &format, const QVariantList &list);
};

} // namespace persistence
