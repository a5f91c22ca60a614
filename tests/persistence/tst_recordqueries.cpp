/*
 * Exercises the query helpers of RecordQueries, plus the paired-list sort, against a TestDatabase
 * filled through TestItem records. Most tests build their own database, store rows with storeItems
 * or raw SQL, and then check the results, the exact SQL text recorded by StatementTrace, or the
 * log lines gathered by LogCapture. Several tests pin down how failures surface: a bad query reads
 * as 0, -1, an empty list or a null pointer, and only the log tells it apart from an empty result.
 * Each data-driven test pairs a _data slot that adds rows with a slot that reads them through
 * QFETCH.
 */
#include "TestRecords.h"
#include "common/LogCapture.h"
#include "common/StatementTrace.h"
#include "common/TestDatabase.h"

#include "persistence/PairedSort.h"
#include "persistence/RecordQueries.h"

#include <QTest>

using namespace persistence;

namespace {

// Shorthand for TestItem's record class, passed as the class argument to the RecordQueries calls
// below.
const RecordClass &items()
{
    return TestItem::staticRecordClass();
}

// Stores items named after their counts: ("alice", 1), ("bob", 2), ...
void storeItems(const QList<std::pair<QString, int>> &rows)
{
    // Each pair becomes one saved record, so in a fresh database primary keys follow list order
    // from 1; ratio is half the count, e.g. 3 gives 1.5.
    for (const auto &[name, count] : rows) {
        auto item = std::make_shared<TestItem>();
        item->setName(name);
        item->setValue(QStringLiteral("count"), count);
        item->setValue(QStringLiteral("ratio"), count / 2.0);
        item->save();
    }
}

// Collects the name field of each record in list order, so comparing the result also checks the
// order the query returned.
QStringList namesOf(const QList<RecordPointer> &records)
{
    QStringList names;
    for (const RecordPointer &record : records)
        names << record->value(QStringLiteral("name")).toString();
    return names;
}

} // namespace

class TestRecordQueries : public QObject
{
    Q_OBJECT

private slots:
    void mainQueryText_data();
    void mainQueryText();
    void sortedPages();
    void counting();
    void aggregation_data();
    void aggregation();
    void fieldValuesByKey();
    void pairedArrays();
    void pairedSelect();
    void findByQuotesValues_data();
    void findByQuotesValues();
    void findByRefusesBlobsAndUnknownProperties();
    void dynamicQueryNames_data();
    void dynamicQueryNames();
    void readingStopsAtRemovedProperty();
    void nullInEveryColumnKind();
    void missingTableGivesEmptyResults();
    void stringWithFormat();
    void pairedShellSort_data();
    void pairedShellSort();
    void pairedShellSortRefusesBadInput();
};

// Each row gives findSortedBy's arguments and the exact statement it must issue; the expected text
// keeps the spaces left where an empty criteria, sort or limit would go, so it is compared
// character for character. In SQLite, LIMIT 20, 10 skips 20 rows and returns 10, and the first row
// shows that a non-empty sort adds ORDER BY with DESC.
void TestRecordQueries::mainQueryText_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<QString>("sql");
    QTest::newRow("page of visible photos")
        << "timestamp" << qint64(20) << qint64(10) << "WHERE hidden = 0"
        << "SELECT pk,* FROM test_item WHERE hidden = 0 ORDER BY timestamp DESC LIMIT 20, 10";
    QTest::newRow("no limit when start and limit are 0") << "" << qint64(0) << qint64(0) << ""
                                                         << "SELECT pk,* FROM test_item   ";
    QTest::newRow("first five") << "" << qint64(0) << qint64(5) << ""
                                << "SELECT pk,* FROM test_item   LIMIT 0, 5";
}

void TestRecordQueries::mainQueryText()
{
    QFETCH(QString, sort);
    QFETCH(qint64, start);
    QFETCH(qint64, limit);
    QFETCH(QString, criteria);
    QFETCH(QString, sql);
    TestDatabase db;
    // tableCheck creates test_item before the columns are added; the added hidden and timestamp
    // columns let the first row's criteria and sort name real columns.
    items().tableCheck();
    db.execute(QStringLiteral(
        "ALTER TABLE test_item ADD COLUMN hidden; ALTER TABLE test_item ADD COLUMN timestamp"));
    // The trace starts after the setup statements, so only the single SELECT from findSortedBy is
    // recorded.
    StatementTrace trace;
    RecordQueries::findSortedBy(items(), sort, start, limit, criteria);
    QCOMPARE(trace.statements(), QStringList{sql});
}

void TestRecordQueries::sortedPages()
{
    TestDatabase db;
    storeItems({{QStringLiteral("a"), 1},
                {QStringLiteral("b"), 5},
                {QStringLiteral("c"), 3},
                {QStringLiteral("d"), 4}});
    // Reopening before querying means the results are read back from the stored rows.
    db.reopenAsNewProcess();
    // Sorting by count is descending: counts a=1, b=5, c=3, d=4 order as b, d, c, a, so start 0
    // limit 2 gives b, d and start 2 gives c, a.
    QCOMPARE(
        namesOf(RecordQueries::findSortedBy(items(), QStringLiteral("count"), 0, 2, QString())),
        (QStringList{QStringLiteral("b"), QStringLiteral("d")}));
    QCOMPARE(
        namesOf(RecordQueries::findSortedBy(items(), QStringLiteral("count"), 2, 2, QString())),
        (QStringList{QStringLiteral("c"), QStringLiteral("a")}));
    // Criteria go before ORDER BY, so WHERE count < 4 keeps c (3) and a (1), still in descending
    // order.
    QCOMPARE(namesOf(RecordQueries::findSortedBy(items(), QStringLiteral("count"), 0, 10,
                                                 QStringLiteral("WHERE count < 4"))),
             (QStringList{QStringLiteral("c"), QStringLiteral("a")}));
    QCOMPARE(RecordQueries::allObjects(items()).size(), 4);
    QCOMPARE(
        namesOf({RecordQueries::findFirstByCriteria(items(), QStringLiteral("WHERE count = 3"))}),
        QStringList{QStringLiteral("c")});
    // Criteria or a primary key that match no row give a null pointer rather than an error.
    QVERIFY(!RecordQueries::findFirstByCriteria(items(), QStringLiteral("WHERE count = 99")));
    QVERIFY(!RecordQueries::findByPK(items(), 99));
}

void TestRecordQueries::counting()
{
    TestDatabase db;
    db.open();
    LogCapture log;
    // With no record saved yet, count() reads 0.
    QCOMPARE(TestItem::count(), 0);
    storeItems({{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}, {QStringLiteral("c"), 3}});
    QCOMPARE(TestItem::count(), 3);
    QCOMPARE(TestItem::countByCriteria(QStringLiteral("WHERE count >= 2")), 2);
    // Valid criteria produce no log output; the next call shows a failing query also returns 0, so
    // the single log line is the only sign of the error.
    QCOMPARE(log.lines(), QStringList());
    QCOMPARE(TestItem::countByCriteria(QStringLiteral("WHERE no_such_column = 1")), 0);
    QCOMPARE(log.lines(),
             QStringList{QStringLiteral("Error determining count of rows in table test_item")});
}

// Three rows with counts 1, 2 and 3 give sum 6, avg 2, min 1, max 3 and count 3; with WHERE count
// > 1 the sum is 2 + 3 = 5. A max over no rows reads as 0, while criteria SQLite cannot parse give
// -1, and average is accepted as another spelling of avg.
void TestRecordQueries::aggregation_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<double>("result");
    QTest::newRow("sum") << "sum"
                         << "" << 6.0;
    QTest::newRow("avg") << "avg"
                         << "" << 2.0;
    QTest::newRow("average is avg") << "average"
                                    << "" << 2.0;
    QTest::newRow("min") << "min"
                         << "" << 1.0;
    QTest::newRow("max") << "max"
                         << "" << 3.0;
    QTest::newRow("count") << "count"
                           << "" << 3.0;
    QTest::newRow("with criteria") << "sum"
                                   << "WHERE count > 1" << 5.0;
    QTest::newRow("nothing matches reads as 0") << "max"
                                                << "WHERE count > 10" << 0.0;
    QTest::newRow("bad criteria") << "sum"
                                  << "WHERE nonsense (" << -1.0;
}

void TestRecordQueries::aggregation()
{
    QFETCH(QString, op);
    QFETCH(QString, criteria);
    QFETCH(double, result);
    TestDatabase db;
    storeItems({{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}, {QStringLiteral("c"), 3}});
    // aggregate returns an optional, and every row here expects it filled, including the failing
    // criteria that yield -1.
    QCOMPARE(RecordQueries::aggregate(items(), op, QStringLiteral("count"), criteria),
             std::optional<double>(result));
}

void TestRecordQueries::fieldValuesByKey()
{
    TestDatabase db;
    storeItems({{QStringLiteral("b"), 1}, {QStringLiteral("a"), 2}});
    auto unnamed = std::make_shared<TestItem>();
    unnamed->save();
    // Keys are primary keys as strings; the record saved without a name, pk 3, still gets a key
    // whose value is a null string.
    const QHash<QString, QString> values =
        RecordQueries::sortedFieldValuesWithKeysForProperty(items(), QStringLiteral("name"));
    QCOMPARE(values.size(), 3);
    QCOMPARE(values.value(QStringLiteral("1")), QStringLiteral("b"));
    QCOMPARE(values.value(QStringLiteral("2")), QStringLiteral("a"));
    QVERIFY(values.contains(QStringLiteral("3")));
    QVERIFY(values.value(QStringLiteral("3")).isNull());
    // A query returning no row at all reads as -1, unlike an aggregate over no matches, which
    // returns one NULL row and reads as 0.
    QCOMPARE(RecordQueries::performSQLAggregation(QStringLiteral("select 1 where 0")), -1.0);
}

void TestRecordQueries::pairedArrays()
{
    TestDatabase db;
    storeItems({{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}});
    auto unnamed = std::make_shared<TestItem>();
    unnamed->setValue(QStringLiteral("count"), 3);
    unnamed->save();
    // Capture starts after the saves, so the only line is the query that pairedArraysForProperties
    // logs, which adds pk to the requested columns and orders by it.
    LogCapture log;
    const QList<QVariantList> lists = RecordQueries::pairedArraysForProperties(
        items(), {QStringLiteral("name"), QStringLiteral("count")},
        QStringLiteral("WHERE count > 1"));
    QCOMPARE(log.lines(),
             QStringList{QStringLiteral(
                 "query:select pk, name, count FROM test_item WHERE count > 1 ORDER BY PK")});
    // Two properties give three lists. Only b (pk 2, count 2) and the unnamed record (pk 3, count
    // 3) match, so one list holds the integers 2 and 3, one the names with an invalid QVariant for
    // the missing name, and one the strings "2" and "3".
    QCOMPARE(lists.size(), 3);
    QCOMPARE(lists.at(0), (QVariantList{2, 3}));
    QCOMPARE(lists.at(1), (QVariantList{QStringLiteral("b"), QVariant()}));
    QCOMPARE(lists.at(2), (QVariantList{QStringLiteral("2"), QStringLiteral("3")}));
    // Without criteria all three rows are returned, so the first list has three entries.
    QCOMPARE(
        RecordQueries::pairedArraysForProperties(items(), {QStringLiteral("name")}).at(0).size(),
        3);
}

void TestRecordQueries::pairedSelect()
{
    TestDatabase db;
    storeItems({{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}});
    LogCapture log;
    // The last argument is the number of columns to collect; each column becomes one list, with
    // count read back as strings and SQL NULL as an invalid QVariant.
    const QList<QVariantList> lists = RecordQueries::pairedArraySelect(
        items(), QStringLiteral("SELECT name, count, NULL FROM test_item ORDER BY pk"), 3);
    QCOMPARE(lists, (QList<QVariantList>{{QStringLiteral("a"), QStringLiteral("b")},
                                         {QStringLiteral("1"), QStringLiteral("2")},
                                         {QVariant(), QVariant()}}));
    // This log line is expected even though the query succeeds.
    QCOMPARE(log.lines(), QStringList{QStringLiteral("errmsg not an error")});
    // A failing query still yields one list per requested column, here a single empty one.
    QCOMPARE(RecordQueries::pairedArraySelect(items(), QStringLiteral("SELECT nonsense"), 1),
             QList<QVariantList>{{}});
}

// Text properties are matched with LIKE: case is ignored and % is a wildcard, so %o% finds bob and
// o'brien but not alice. Quotes inside the value stay part of the string, so the apostrophe row
// finds o'brien and the row containing OR matches no name. Numeric properties are compared as
// plain numbers.
void TestRecordQueries::findByQuotesValues_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("text") << "name" << QVariant(QStringLiteral("bob"))
                          << QStringList{QStringLiteral("bob")};
    QTest::newRow("like ignores case")
        << "name" << QVariant(QStringLiteral("ALICE")) << QStringList{QStringLiteral("alice")};
    QTest::newRow("like wildcards")
        << "name" << QVariant(QStringLiteral("%o%"))
        << QStringList{QStringLiteral("bob"), QStringLiteral("o'brien")};
    QTest::newRow("apostrophe") << "name" << QVariant(QStringLiteral("o'brien"))
                                << QStringList{QStringLiteral("o'brien")};
    QTest::newRow("injection attempt stays a literal")
        << "name" << QVariant(QStringLiteral("x' OR '1'='1")) << QStringList{};
    QTest::newRow("number unquoted")
        << "count" << QVariant(2) << QStringList{QStringLiteral("bob")};
}

void TestRecordQueries::findByQuotesValues()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(QStringList, found);
    TestDatabase db;
    storeItems(
        {{QStringLiteral("alice"), 1}, {QStringLiteral("bob"), 2}, {QStringLiteral("o'brien"), 3}});
    const auto records = RecordQueries::findBy(items(), property, value);
    // Every row here expects findBy to return a list, even an empty one, unlike the refusals
    // tested next.
    QVERIFY(records);
    QCOMPARE(namesOf(*records), found);
}

void TestRecordQueries::findByRefusesBlobsAndUnknownProperties()
{
    TestDatabase db;
    db.open();
    LogCapture log;
    // An unknown property and a read-only one are refused without a log line, while a BLOB
    // property is refused with one.
    QVERIFY(!RecordQueries::findBy(items(), QStringLiteral("nothing"), QStringLiteral("x")));
    QVERIFY(!RecordQueries::findBy(items(), QStringLiteral("summary"),
                                   QStringLiteral("x"))); // read-only
    QCOMPARE(log.lines(), QStringList());
    QVERIFY(!RecordQueries::findBy(items(), QStringLiteral("payload"), QByteArray("bytes")));
    QCOMPARE(log.lines(), QStringList{QStringLiteral("*** Can't search on BLOB fields")});
}

// Names follow the patterns findBy<Property>: with one argument, <op>Of<Property>, and
// <op>Of<Property>WithCriteria: with the criteria as argument. Counts 1, 2, 3 give sum 6 and
// average 2; count < 3 leaves 1 and 2, so the max is 2. The rows with an invalid result show that
// a missing colon, an unknown property or operator, a missing Of or an empty property name keep
// the name from resolving.
void TestRecordQueries::dynamicQueryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QVariant>("result"); // invalid: the name does not resolve
    QTest::newRow("findBy") << "findByName:" << QVariantList{QStringLiteral("b")}
                            << QVariant(QStringList{QStringLiteral("b")});
    QTest::newRow("sum") << "sumOfCount" << QVariantList{} << QVariant(6.0);
    QTest::newRow("average") << "averageOfCount" << QVariantList{} << QVariant(2.0);
    QTest::newRow("max with criteria")
        << "maxOfCountWithCriteria:" << QVariantList{QStringLiteral("WHERE count < 3")}
        << QVariant(2.0);
    // BigCount resolves to a property even though storeItems never sets it; its sum over the three
    // rows reads as 0.
    QTest::newRow("camel-case property") << "sumOfBigCount" << QVariantList{} << QVariant(0.0);
    QTest::newRow("findBy without colon") << "findByName" << QVariantList{} << QVariant();
    QTest::newRow("unknown property")
        << "findByColour:" << QVariantList{QStringLiteral("x")} << QVariant();
    QTest::newRow("unknown op") << "medianOfCount" << QVariantList{} << QVariant();
    QTest::newRow("no Of") << "sumCount" << QVariantList{} << QVariant();
    QTest::newRow("empty property") << "sumOf" << QVariantList{} << QVariant();
    QTest::newRow("criteria without colon")
        << "sumOfCountWithCriteria" << QVariantList{} << QVariant();
}

void TestRecordQueries::dynamicQueryNames()
{
    QFETCH(QString, name);
    QFETCH(QVariantList, arguments);
    QFETCH(QVariant, result);
    TestDatabase db;
    storeItems({{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}, {QStringLiteral("c"), 3}});
    for (int round = 0; round < 2; ++round) { // the second call uses the resolved name
        const std::optional<QVariant> answer =
            RecordQueries::performDynamicQuery(items(), name, arguments);
        // A name that fails must fail in both rounds, and one that resolves must give the same
        // answer the second time.
        QCOMPARE(answer.has_value(), result.isValid());
        if (!answer)
            continue;
        // findBy answers hold a list of records and are compared by names; aggregates are compared
        // as doubles.
        if (result.metaType().id() == QMetaType::QStringList)
            QCOMPARE(namesOf(answer->value<QList<RecordPointer>>()), result.toStringList());
        else
            QCOMPARE(answer->toDouble(), result.toDouble());
    }
}

void TestRecordQueries::readingStopsAtRemovedProperty()
{
    TestDatabase db;
    {
        // The first definition has three properties, and the saved record stores "1", "2" and "3"
        // in them.
        const auto before =
            makeClass(QStringLiteral("Shrinking"), {{QStringLiteral("first"), "@\"NSString\""},
                                                    {QStringLiteral("removed"), "@\"NSString\""},
                                                    {QStringLiteral("last"), "@\"NSString\""}});
        auto record = before->create();
        record->takeValuesFromDictionary({{QStringLiteral("first"), QStringLiteral("1")},
                                          {QStringLiteral("removed"), QStringLiteral("2")},
                                          {QStringLiteral("last"), QStringLiteral("3")}});
        record->save();
    }
    db.reopenAsNewProcess();
    // Redefining the class after reopening leaves the table with its removed column between first
    // and last.
    const auto after =
        makeClass(QStringLiteral("Shrinking"), {{QStringLiteral("first"), "@\"NSString\""},
                                                {QStringLiteral("last"), "@\"NSString\""}});
    const RecordPointer loaded = RecordQueries::findByPK(*after, 1);
    QVERIFY(loaded);
    QCOMPARE(loaded->value(QStringLiteral("first")).toString(), QStringLiteral("1"));
    QVERIFY(loaded->value(QStringLiteral("last")).isNull()); // after the leftover column: not read
}

void TestRecordQueries::nullInEveryColumnKind()
{
    TestDatabase db;
    // Rows are inserted with raw SQL so that columns hold NULL, or text that no setter would
    // write.
    items().tableCheck();
    db.execute(QStringLiteral("INSERT INTO test_item (pk) VALUES (1)"));
    db.execute(QStringLiteral(
        "INSERT INTO test_item (pk, flag, partner, created, score) VALUES (2, 'x', 'NoSuchClass-3', 'not a date', 'abc')"));
    // Row 1 has only a pk; loading it leaves the record clean, count at 0, payload as an empty
    // byte array and the other values null.
    const TestItem::Pointer empty = TestItem::findByPK(1);
    QVERIFY(empty);
    QVERIFY(!empty->isDirty());
    QCOMPARE(empty->value(QStringLiteral("count")).toLongLong(), 0);
    QVERIFY(empty->value(QStringLiteral("flag")).isNull()); // a null flag column leaves the default
    QVERIFY(empty->value(QStringLiteral("name")).isNull());
    QVERIFY(empty->value(QStringLiteral("created")).isNull());
    QCOMPARE(empty->value(QStringLiteral("payload")).toByteArray(), QByteArray(""));
    QVERIFY(empty->value(QStringLiteral("position")).isNull());
    QVERIFY(!empty->partner());

    // Row 2 holds text where a reference, a date and a number are expected: a partner naming no
    // known class gives no partner, an unparsable date stays null and score reads as integer 0.
    const TestItem::Pointer odd = TestItem::findByPK(2);
    QCOMPARE(odd->value(QStringLiteral("flag")).toString(), QStringLiteral("x"));
    QVERIFY(!odd->partner());
    QVERIFY(odd->value(QStringLiteral("created")).isNull());
    QCOMPARE(odd->value(QStringLiteral("score")), QVariant(qlonglong(0)));
}

void TestRecordQueries::missingTableGivesEmptyResults()
{
    TestDatabase db;
    // A class whose table cannot be created (a column name SQLite refuses) has no table to read.
    const auto broken = makeClass(QStringLiteral("Broken"), {{QStringLiteral("select"), "i"}});
    // Each reader returns its empty value instead of failing: count 0, empty lists and hash, one
    // empty paired list and a null record.
    QCOMPARE(RecordQueries::count(*broken), 0);
    QCOMPARE(RecordQueries::allObjects(*broken).size(), 0);
    QCOMPARE(RecordQueries::sortedFieldValuesWithKeysForProperty(*broken, QStringLiteral("select"))
                 .size(),
             0);
    QCOMPARE(
        RecordQueries::pairedArraysForProperties(*broken, {QStringLiteral("select")}).at(0).size(),
        0);
    QVERIFY(!RecordQueries::findByPK(*broken, 1));
}

void TestRecordQueries::stringWithFormat()
{
    // %@ is replaced by the first argument and the extra argument is ignored; a format without a
    // placeholder comes back unchanged.
    QCOMPARE(RecordQueries::stringWithFormat(QStringLiteral("WHERE name = '%@'"),
                                             {QStringLiteral("x"), QStringLiteral("y")}),
             QStringLiteral("WHERE name = 'x'"));
    QCOMPARE(RecordQueries::stringWithFormat(QStringLiteral("no placeholder"), {}),
             QStringLiteral("no placeholder"));
}

// Cases cover the empty list, a single key, reversed order, repeated keys and 100 keys. (i * 37) %
// 101 gives 0, 37, 74, 10, ..., and since 101 is prime and 37 is not a multiple of it, the 100
// keys are distinct values from 0 to 100.
void TestRecordQueries::pairedShellSort_data()
{
    QTest::addColumn<QVariantList>("keys");
    QTest::newRow("empty") << QVariantList{};
    QTest::newRow("one") << QVariantList{1};
    QTest::newRow("reversed") << QVariantList{5, 4, 3, 2, 1};
    QTest::newRow("duplicates") << QVariantList{3, 1, 3, 2, 1};
    QVariantList many;
    for (int i = 0; i < 100; ++i)
        many << (i * 37) % 101;
    QTest::newRow("beyond several gaps") << many;
}

void TestRecordQueries::pairedShellSort()
{
    QFETCH(QVariantList, keys);
    // Each label is built from its own key's value, so after sorting a label still matches its key
    // only if it moved with that key.
    QVariantList labels;
    for (const QVariant &key : keys)
        labels << QStringLiteral("label-%1").arg(key.toInt());
    labels << QStringLiteral("extra"); // a paired list may be longer
    QVariantList list = keys;
    // The comparator returns a negative, zero or positive difference; labels is passed by pointer
    // so it is reordered in place alongside list.
    QVERIFY(sortWithPairedLists(
        list, [](const QVariant &a, const QVariant &b) { return a.toInt() - b.toInt(); },
        {&labels}));
    // Keys must be non-decreasing and each label must match its key; equal keys carry equal
    // labels, so the order among duplicates is not checked.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            QVERIFY(list.at(i - 1).toInt() <= list.at(i).toInt());
        QCOMPARE(labels.at(i).toString(), QStringLiteral("label-%1").arg(list.at(i).toInt()));
    }
    // The extra label beyond the last key stays in place.
    QCOMPARE(labels.last().toString(), QStringLiteral("extra"));
}

void TestRecordQueries::pairedShellSortRefusesBadInput()
{
    // The sort's diagnostics go to the application log flavour, so the capture is made for that
    // flavour.
    LogCapture diagnostics(platform::SystemLog::Flavour::Application);
    QVariantList list{2, 1};
    QVariantList shortList{QStringLiteral("a")};
    // A null comparator is refused with one diagnostic line.
    QVERIFY(!sortWithPairedLists(list, nullptr, {}));
    QCOMPARE(diagnostics.lines(), QStringList{QStringLiteral("compare null selector given")});
    // A paired list shorter than the sorted list is refused, and the check after it shows list
    // left in its original order {2, 1}.
    QVERIFY(!sortWithPairedLists(list, [](const QVariant &, const QVariant &) { return 0; },
                                 {&shortList}));
    QCOMPARE(list, (QVariantList{2, 1}));
}

QTEST_GUILESS_MAIN(TestRecordQueries)
#include "tst_recordqueries.moc"
