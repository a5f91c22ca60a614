/*
 * Exercises the SQLite-backed record base through the TestItem family, on a fresh temporary
 * database per test. It covers keys taken from the per-table counter, dirty tracking and when a
 * save writes, and a round trip of every property kind through a simulated new process. It also
 * covers saving and deleting records that refer to each other, revert, the identity map, property
 * comparison and key runs. Tests that expect log output open the store before starting a
 * LogCapture, so the main-thread open warning is not caught. Results are read through
 * TestDatabase's own connection rather than through the store.
 */
#include "TestRecords.h"
#include "common/LogCapture.h"
#include "common/TestDatabase.h"

#include "persistence/KeyRun.h"
#include "persistence/SQLiteInstanceManager.h"
#include "persistence/SQLiteSavepoint.h"
#include "persistence/SQLiteStatement.h"

#include <QDir>
#include <QPointF>
#include <QTest>

#include <sqlite3.h>

using namespace persistence;

namespace {

// Builds an unsaved, dirty TestItem with only its name set; it has key -1 until the caller saves
// it.
TestItem::Pointer newItem(const QString &name)
{
    auto item = std::make_shared<TestItem>();
    item->setName(name);
    return item;
}

} // namespace

class TestPersistentObject : public QObject
{
    Q_OBJECT

private slots:
    void newRecordState();
    void keysComeFromCounterAndAreNeverReused();
    void cleanRecordIsNotWritten();
    void settersMarkDirty();
    void valuesRoundTripThroughNewProcess();
    void referencedDirtyRecordIsSavedFirst();
    void recordsReferringToEachOtherSaveOnce();
    void cleanOwnerOfDirtyReferenceIsWritten();
    void uninitialisedKeyIsRefused();
    void unstorablePropertyFailsToPrepare();
    void deleteRemovesRowButKeepsKey();
    void deleteCascadesIntoReferencedRecords();
    void deleteByKey();
    void revertRestoresStoredValues();
    void revertOfUnsavedRecordIsRefused();
    void identityMapReturnsSameObject();
    void propertyComparison_data();
    void propertyComparison();
    void comparisonFollowsReferencesWithoutLooping();
    void statementToString();
    void saveLogsNothingInApplicationBuild();
    void keysPassACounterBehindTheRows();
    void keyRunHandsOutTheKeysTheCounterWould();
    void keyRunOutsideATransactionReadsEveryKey();
    void saveReportsWhetherTheRowWasStored_data();
    void saveReportsWhetherTheRowWasStored();
};

void TestPersistentObject::newRecordState()
{
    // An unsaved record has key -1 and is dirty, and its identity-map key joins class name and key
    // with a hyphen, giving TestItem--1.
    TestItem item;
    QCOMPARE(item.pk(), -1);
    QVERIFY(item.isDirty());
    QVERIFY(!item.existsInDB());
    QCOMPARE(item.memoryMapKey(), QStringLiteral("TestItem--1"));
}

void TestPersistentObject::keysComeFromCounterAndAreNeverReused()
{
    TestDatabase db;
    auto first = newItem(QStringLiteral("one"));
    auto second = newItem(QStringLiteral("two"));
    first->save();
    second->save();
    QCOMPARE(first->pk(), 1);
    QCOMPARE(second->pk(), 2);
    // The counter row for test_item holds the highest key handed out, so after two saves it reads
    // 2.
    QCOMPARE(db.scalar(QStringLiteral("SELECT seq FROM SQLITESEQUENCE WHERE name = 'test_item'")),
             QStringLiteral("2"));

    // Deleting key 2 leaves the counter at 2, so the next save gets 3 and the freed key is not
    // reused.
    second->deleteObject();
    auto third = newItem(QStringLiteral("three"));
    third->save();
    QCOMPARE(third->pk(), 3);
    QCOMPARE(db.query(QStringLiteral("SELECT pk, name FROM test_item ORDER BY pk")),
             (QStringList{QStringLiteral("1|one"), QStringLiteral("3|three")}));
}

void TestPersistentObject::cleanRecordIsNotWritten()
{
    TestDatabase db;
    db.open();
    // The capture starts after db.open(), so an empty log shows that none of the saves logged
    // anything.
    LogCapture log;
    auto item = newItem(QStringLiteral("original"));
    item->save();
    QVERIFY(!item->isDirty());

    // Whatever another writer put in the row stays: neither a clean save nor a repeated one writes.
    db.execute(QStringLiteral("UPDATE test_item SET name = 'changed elsewhere'"));
    item->save();
    item->save();
    QCOMPARE(db.scalar(QStringLiteral("SELECT name FROM test_item")),
             QStringLiteral("changed elsewhere"));
    QCOMPARE(log.lines(), QStringList());
}

void TestPersistentObject::settersMarkDirty()
{
    TestDatabase db;
    auto item = newItem(QStringLiteral("a"));
    item->save();
    // scratch is listed as transient, yet setting it still marks the record dirty.
    item->setValue(QStringLiteral("scratch"), QStringLiteral("transient too"));
    QVERIFY(item->isDirty());
    item->makeClean();
    // Setting values through a dictionary marks the record dirty, just as a single setter does.
    item->takeValuesFromDictionary({{QStringLiteral("count"), 4}});
    QVERIFY(item->isDirty());
    item->makeClean();
    // summary is declared read-only by its third field, so the setter changes neither the value
    // nor the dirty flag.
    item->setValue(QStringLiteral("summary"), QStringLiteral("read-only")); // ignored
    QVERIFY(!item->isDirty());
    QVERIFY(item->value(QStringLiteral("summary")).isNull());
}

void TestPersistentObject::valuesRoundTripThroughNewProcess()
{
    TestDatabase db;
    // Milliseconds are set, so the round trip must keep sub-second precision of a local time.
    const QDateTime created(QDate(2015, 6, 1), QTime(12, 30, 5, 250), Qt::LocalTime);
    auto partner = newItem(QStringLiteral("partner"));
    auto item = newItem(QStringLiteral("it's \"quoted\""));
    item->takeValuesFromDictionary({
        {QStringLiteral("count"), -12},
        {QStringLiteral("bigCount"), quint64(9007199254740993ULL)}, // beyond a double's precision
        {QStringLiteral("ratio"), 0.1},
        {QStringLiteral("flag"), true},
        {QStringLiteral("enabled"), true},
        {QStringLiteral("created"), created},
        {QStringLiteral("payload"), QByteArray("\x00\x01\x02", 3)},
        {QStringLiteral("score"), 3},
        {QStringLiteral("position"), QPointF(1.5, 2.5)},
        {QStringLiteral("scratch"), QStringLiteral("not stored")},
    });
    item->setPartner(partner);
    item->save();

    // Read through the test's own connection: flag is stored as 1, the date as text, the bytes as
    // a blob, and the reference as class name and key. The partner has key 2 because item took key
    // 1 before its partner was saved.
    QCOMPARE(
        db.scalar(
            QStringLiteral(
                "SELECT flag || '/' || typeof(created) || '/' || typeof(payload) || '/' || partner FROM test_item WHERE pk = %1")
                .arg(item->pk())),
        QStringLiteral("1/text/blob/TestItem-2"));

    // Closing the connection and emptying the identity map forces findByPK to build a new object
    // from the row instead of returning item.
    db.reopenAsNewProcess();
    const TestItem::Pointer loaded = TestItem::findByPK(item->pk());
    QVERIFY(loaded);
    QVERIFY(loaded != item);
    QVERIFY(!loaded->isDirty());
    QCOMPARE(loaded->name(), item->name());
    QCOMPARE(loaded->value(QStringLiteral("count")).toLongLong(), -12);
    QCOMPARE(loaded->value(QStringLiteral("bigCount")).toULongLong(), 9007199254740993ULL);
    // 0.1 went in, but the value read back equals 0.1 as a float widened to double.
    QCOMPARE(loaded->value(QStringLiteral("ratio")).toDouble(), double(0.1f)); // single precision
    QCOMPARE(loaded->value(QStringLiteral("flag")),
             QVariant(1)); // a flag reads back as the number 1
    QCOMPARE(loaded->value(QStringLiteral("enabled")).toBool(), true);
    QCOMPARE(loaded->value(QStringLiteral("created")).toDateTime(), created);
    QCOMPARE(loaded->value(QStringLiteral("payload")).toByteArray(), QByteArray("\x00\x01\x02", 3));
    // An NSNumber property set from an int reads back as a 64-bit integer.
    QCOMPARE(loaded->value(QStringLiteral("score")), QVariant(qlonglong(3)));
    QCOMPARE(loaded->value(QStringLiteral("position")).toPointF(), QPointF(1.5, 2.5));
    // scratch is transient, so it was never written and reads back null.
    QVERIFY(loaded->value(QStringLiteral("scratch")).isNull());
    // The stored TestItem-2 text is loaded back into a record with the partner's key and name.
    QVERIFY(loaded->partner());
    QCOMPARE(loaded->partner()->name(), QStringLiteral("partner"));
    QCOMPARE(loaded->partner()->pk(), partner->pk());
}

void TestPersistentObject::referencedDirtyRecordIsSavedFirst()
{
    TestDatabase db;
    auto a = newItem(QStringLiteral("a"));
    auto b = newItem(QStringLiteral("b"));
    a->setPartner(b);
    a->save();
    // a takes its key first; b is saved while a's row is being bound, before a's row is written.
    QCOMPARE(a->pk(), 1);
    QCOMPARE(b->pk(), 2);
    QVERIFY(!b->isDirty());
    // b has no partner, so its column is NULL, which query shows as the text NULL.
    QCOMPARE(db.query(QStringLiteral("SELECT pk, name, partner FROM test_item ORDER BY pk")),
             (QStringList{QStringLiteral("1|a|TestItem-2"), QStringLiteral("2|b|NULL")}));
}

void TestPersistentObject::recordsReferringToEachOtherSaveOnce()
{
    TestDatabase db;
    auto a = newItem(QStringLiteral("a"));
    auto b = newItem(QStringLiteral("b"));
    a->setPartner(b);
    b->setPartner(a);
    // Saving a alone writes both rows with each other's keys, and the counter ends at 2, so the
    // cycle took no extra key.
    a->save();
    QCOMPARE(db.query(QStringLiteral("SELECT pk, name, partner FROM test_item ORDER BY pk")),
             (QStringList{QStringLiteral("1|a|TestItem-2"), QStringLiteral("2|b|TestItem-1")}));
    QCOMPARE(db.scalar(QStringLiteral("SELECT seq FROM SQLITESEQUENCE")), QStringLiteral("2"));
    a->setPartner(nullptr); // end the reference cycle so both records can be freed
}

void TestPersistentObject::cleanOwnerOfDirtyReferenceIsWritten()
{
    TestDatabase db;
    auto owner = newItem(QStringLiteral("owner"));
    auto member = newItem(QStringLiteral("member"));
    owner->setPartner(member);
    owner->save();

    // Renaming member does not mark owner dirty, yet saving the clean owner still saves the dirty
    // member it refers to.
    member->setName(QStringLiteral("renamed"));
    QVERIFY(!owner->isDirty());
    owner->save();
    QVERIFY(!member->isDirty());
    QCOMPARE(
        db.scalar(QStringLiteral("SELECT name FROM test_item WHERE pk = %1").arg(member->pk())),
        QStringLiteral("renamed"));
}

void TestPersistentObject::uninitialisedKeyIsRefused()
{
    TestDatabase db;
    db.open();
    LogCapture log;
    auto item = newItem(QStringLiteral("zero"));
    // Key 0 is taken as a sign of an uninitialised record, so the save logs a line and writes no
    // row.
    item->setPk(0);
    item->save();
    QCOMPARE(
        log.lines(),
        QStringList{QStringLiteral(
            "Object of type 'TestItem' seems to be uninitialised, perhaps init does not call super init.")});
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM test_item")), QStringLiteral("0"));
    // The record stays marked as saving: a later save returns at once.
    item->setPk(-1);
    item->save();
    // Even with the key set back to -1, the save assigns no key.
    QCOMPARE(item->pk(), -1);
}

void TestPersistentObject::unstorablePropertyFailsToPrepare()
{
    TestDatabase db;
    db.open();
    LogCapture log;
    // A class made at run time with a property of a kind the store cannot keep; the table gets no
    // column for it, so preparing the insert fails.
    const auto broken =
        makeClass(QStringLiteral("Broken"), {{QStringLiteral("title"), "@\"NSString\""},
                                             {QStringLiteral("window"), "@\"NSWindow\""}});
    auto record = broken->create();
    record->setValue(QStringLiteral("title"), QStringLiteral("x"));
    record->save();
    QCOMPARE(log.lines(),
             QStringList{QStringLiteral(
                 "Error preparing save SQL: table broken has no column named window")});
    QVERIFY(!record->isDirty()); // cleared before writing, so it is not retried until it changes
}

void TestPersistentObject::deleteRemovesRowButKeepsKey()
{
    TestDatabase db;
    auto item = newItem(QStringLiteral("doomed"));
    item->save();
    const int pk = item->pk();
    // The row is gone, but the object keeps its key and its existsInDB flag, and findByPK no
    // longer finds it.
    item->deleteObject();
    QVERIFY(item->existsInDB());
    QCOMPARE(item->pk(), pk);
    QVERIFY(!TestItem::findByPK(pk));

    // A later save of the changed record writes the row back under the same key.
    item->setName(QStringLiteral("back"));
    item->save();
    QCOMPARE(db.query(QStringLiteral("SELECT pk, name FROM test_item")),
             QStringList{QStringLiteral("1|back")});
}

void TestPersistentObject::deleteCascadesIntoReferencedRecords()
{
    TestDatabase db;
    auto owner = newItem(QStringLiteral("owner"));
    auto member = newItem(QStringLiteral("member"));
    auto bystander = newItem(QStringLiteral("bystander"));
    owner->setPartner(member);
    owner->save();
    bystander->save();

    owner->deleteObject(); // not cascading, but a referenced record always goes with its owner
    // member went with owner because owner referred to it; bystander was saved on its own and
    // stays.
    QCOMPARE(db.query(QStringLiteral("SELECT name FROM test_item")),
             QStringList{QStringLiteral("bystander")});
}

void TestPersistentObject::deleteByKey()
{
    TestDatabase db;
    auto item = newItem(QStringLiteral("a"));
    item->save();
    SQLitePersistentObject::deleteObject(TestItem::staticRecordClass(), -1, false); // ignored
    SQLitePersistentObject::deleteObject(TestItem::staticRecordClass(), 42, false); // not stored
    // Neither the -1 key nor the absent key 42 removed the stored row.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM test_item")), QStringLiteral("1"));
    SQLitePersistentObject::deleteObject(TestItem::staticRecordClass(), item->pk(), false);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM test_item")), QStringLiteral("0"));
}

void TestPersistentObject::revertRestoresStoredValues()
{
    TestDatabase db;
    auto item = newItem(QStringLiteral("stored"));
    item->setValue(QStringLiteral("count"), 7);
    item->save();

    item->setName(QStringLiteral("edited"));
    item->setValue(QStringLiteral("count"), 8);
    // revertProperty reloads only the named property from the row, so count keeps its unsaved 8
    // until the full revert.
    item->revertProperty(QStringLiteral("name"));
    QCOMPARE(item->name(), QStringLiteral("stored"));
    QCOMPARE(item->value(QStringLiteral("count")).toInt(), 8);

    item->revert();
    QCOMPARE(item->value(QStringLiteral("count")).toInt(), 7);
    // The reverted record is still the one the identity map hands out.
    QCOMPARE(TestItem::findByPK(item->pk()), item);
}

void TestPersistentObject::revertOfUnsavedRecordIsRefused()
{
    TestDatabase db;
    db.open();
    LogCapture log;
    auto item = newItem(QStringLiteral("new"));
    // An unsaved record has no row to reload, so revert logs and leaves its values as they were.
    item->revert();
    QCOMPARE(log.lines(), QStringList{QStringLiteral(
                              "Object must exist in database before it can be reverted.")});
    QCOMPARE(item->name(), QStringLiteral("new"));
}

void TestPersistentObject::identityMapReturnsSameObject()
{
    TestDatabase db;
    auto item = newItem(QStringLiteral("mine"));
    item->save();
    // The row is changed behind the store's back, so the lookups show whether they reload from the
    // file or return the mapped object.
    db.execute(QStringLiteral("UPDATE test_item SET name = 'theirs'"));

    // TestItem-1 is already in the identity map, so the existing object comes back with its
    // in-memory name, not the row's.
    const QList<TestItem::Pointer> found = TestItem::findByCriteria(QStringLiteral("WHERE pk = 1"));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first(), item);
    QCOMPARE(found.first()->name(), QStringLiteral("mine"));
    QCOMPARE(SQLitePersistentObject::registeredObject(QStringLiteral("TestItem-1")), item);

    // After the object is unregistered, a lookup builds a new object from the row, which now says
    // theirs.
    SQLitePersistentObject::unregisterObject(item.get());
    QCOMPARE(TestItem::findByPK(1)->name(), QStringLiteral("theirs"));
}

void TestPersistentObject::propertyComparison_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("a");
    QTest::addColumn<QVariant>("b");
    QTest::addColumn<bool>("equal");
    const QDateTime now = QDateTime::currentDateTime();
    // Numbers compare with a tolerance: 1.0 and 1.0005 differ by 0.0005, under 0.001, while 1.01
    // is 0.01 away.
    QTest::newRow("numbers within 0.001") << "score" << QVariant(1.0) << QVariant(1.0005) << true;
    QTest::newRow("numbers apart") << "score" << QVariant(1.0) << QVariant(1.01) << false;
    QTest::newRow("int and double") << "score" << QVariant(2) << QVariant(2.0) << true;
    // A null on either side counts as equal to any value.
    QTest::newRow("null on the left")
        << "name" << QVariant() << QVariant(QStringLiteral("x")) << true;
    QTest::newRow("null on the right")
        << "name" << QVariant(QStringLiteral("x")) << QVariant() << true;
    QTest::newRow("different texts")
        << "name" << QVariant(QStringLiteral("x")) << QVariant(QStringLiteral("y")) << false;
    QTest::newRow("same date") << "created" << QVariant(now) << QVariant(now) << true;
    // Dates compare by value, so times one second apart are unequal.
    QTest::newRow("dates a second apart")
        << "created" << QVariant(now) << QVariant(now.addSecs(1)) << false;
}

void TestPersistentObject::propertyComparison()
{
    QFETCH(QString, property);
    QFETCH(QVariant, a);
    QFETCH(QVariant, b);
    QFETCH(bool, equal);
    // Both records get the same name, so only the property under test can differ.
    auto left = newItem(QStringLiteral("same"));
    auto right = newItem(QStringLiteral("same"));
    left->setValue(property, a);
    right->setValue(property, b);
    QCOMPARE(left->areAllPropertiesEqual(*right), equal);
}

void TestPersistentObject::comparisonFollowsReferencesWithoutLooping()
{
    auto a = newItem(QStringLiteral("a"));
    auto b = newItem(QStringLiteral("b"));
    auto c = newItem(QStringLiteral("a"));
    auto d = newItem(QStringLiteral("b"));
    a->setPartner(b);
    b->setPartner(a);
    c->setPartner(d);
    d->setPartner(c);
    // Records referring to each other are compared recursively and the recursion ends.
    QVERIFY(a->areAllPropertiesEqual(*a));
    // References are equal only when they are the same record.
    QVERIFY(!a->areAllPropertiesEqual(*c));
    // A TestItem does not equal a record of another class.
    QVERIFY(!a->areAllPropertiesEqual(TestBaseRecord()));
    a->setPartner(nullptr); // end the reference cycles so the records can be freed
    c->setPartner(nullptr);

    // A subclass's record compares against its ancestor's.
    TestBaseRecord base;
    TestDerivedRecord derived;
    base.setValue(QStringLiteral("title"), QStringLiteral("t"));
    derived.setValue(QStringLiteral("title"), QStringLiteral("t"));
    // The comparison is one-way: base against derived passes, while derived against base fails.
    QVERIFY(base.areAllPropertiesEqual(derived));
    QVERIFY(!derived.areAllPropertiesEqual(base));
}

void TestPersistentObject::statementToString()
{
    TestDatabase db;
    // Runs a plain query on the store's own connection, then turns the current row into JSON, with
    // each column as a name and text-value pair.
    SQLiteStatement statement(SQLiteInstanceManager::sharedManager().database(),
                              QStringLiteral("SELECT 1 AS one, 'x' AS two"));
    QVERIFY(statement.next());
    QCOMPARE(
        SQLitePersistentObject::sqlite3StmtToString(statement.handle()),
        QStringLiteral(
            "{\"statement\":[{\"column\":\"one\",\"value\":\"1\"},{\"column\":\"two\",\"value\":\"x\"}]}"));
}

void TestPersistentObject::saveLogsNothingInApplicationBuild()
{
    TestDatabase db;
    // The capture listens to the application flavour of the system log; the uninitialised-key line
    // from the next save must not reach it.
    LogCapture diagnostics(platform::SystemLog::Flavour::Application);
    auto item = newItem(QStringLiteral("zero"));
    item->setPk(0);
    item->save(); // an agent-only line
    QCOMPARE(diagnostics.lines(), QStringList());
}

void TestPersistentObject::keysPassACounterBehindTheRows()
{
    TestDatabase db;
    for (const QString &name :
         {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")})
        QVERIFY(newItem(name)->save());
    // Reopening first means the changed counter is met as a new process would meet it.
    db.reopenAsNewProcess();
    // A counter behind the rows, as an older program or a restored file leaves it.
    db.execute(QStringLiteral("UPDATE SQLITESEQUENCE SET seq = 1 WHERE name = 'test_item'"));
    auto fourth = newItem(QStringLiteral("four"));
    QVERIFY(fourth->save());
    auto fifth = newItem(QStringLiteral("five"));
    QVERIFY(fifth->save());
    // The next key is one past the larger of counter and highest stored key: with counter 1 and
    // rows up to 3 it is 4, and the counter then follows to 5.
    QCOMPARE(fourth->pk(), 4);
    QCOMPARE(fifth->pk(), 5);
    QCOMPARE(
        db.query(QStringLiteral("SELECT pk, name FROM test_item ORDER BY pk")),
        (QStringList{QStringLiteral("1|one"), QStringLiteral("2|two"), QStringLiteral("3|three"),
                     QStringLiteral("4|four"), QStringLiteral("5|five")}));
    QCOMPARE(db.scalar(QStringLiteral("SELECT seq FROM SQLITESEQUENCE WHERE name = 'test_item'")),
             QStringLiteral("5"));

    // A counter ahead of the rows keeps its lead: keys are never reused.
    db.execute(QStringLiteral("UPDATE SQLITESEQUENCE SET seq = 9 WHERE name = 'test_item'"));
    auto sixth = newItem(QStringLiteral("six"));
    QVERIFY(sixth->save());
    // Counter 9 with rows up to 5 gives key 10.
    QCOMPARE(sixth->pk(), 10);
}

void TestPersistentObject::keyRunHandsOutTheKeysTheCounterWould()
{
    TestDatabase db;
    for (const QString &name : {QStringLiteral("one"), QStringLiteral("two")})
        QVERIFY(newItem(name)->save());
    db.reopenAsNewProcess();
    // The run's first key still passes a counter behind the rows.
    db.execute(QStringLiteral("UPDATE SQLITESEQUENCE SET seq = 1 WHERE name = 'test_item'"));
    SQLiteInstanceManager &manager = SQLiteInstanceManager::sharedManager();
    QList<int> keys;
    {
        SQLiteSavepoint transaction(manager.database());
        // The run is made inside the caller's savepoint; the next test shows that without one,
        // each save still sees rows written in between.
        const KeyRun run(manager);
        for (int i = 0; i < 4; ++i) {
            auto item = newItem(QStringLiteral("new %1").arg(i));
            QVERIFY(item->save());
            keys.append(item->pk());
            // The counter moves with every key, as without a run.
            SQLiteStatement counter(manager.database(),
                                    QStringLiteral("SELECT seq FROM SQLITESEQUENCE WHERE name = "
                                                   "'test_item'"));
            QVERIFY(counter.next());
            QCOMPARE(counter.columnInt(0), item->pk());
        }
        QVERIFY(transaction.release());
    }
    // With the counter set back to 1 and rows up to 2, the run starts at 3 and hands out four keys
    // in a row.
    QCOMPARE(keys, (QList<int>{3, 4, 5, 6}));
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM test_item")), QStringLiteral("6"));

    // After the run, keys come from the file again.
    db.execute(QStringLiteral("UPDATE SQLITESEQUENCE SET seq = 20 WHERE name = 'test_item'"));
    auto after = newItem(QStringLiteral("after"));
    QVERIFY(after->save());
    // Once the run has ended, a counter moved to 20 gives key 21, so the run's state does not
    // outlast it.
    QCOMPARE(after->pk(), 21);
}

void TestPersistentObject::keyRunOutsideATransactionReadsEveryKey()
{
    TestDatabase db;
    QVERIFY(newItem(QStringLiteral("one"))->save());
    // This run has no savepoint around it, so nothing keeps another writer out between saves.
    const KeyRun run(SQLiteInstanceManager::sharedManager());
    auto second = newItem(QStringLiteral("two"));
    QVERIFY(second->save());
    // Without a transaction of the caller's, another writer may come in between saves.
    db.execute(QStringLiteral("INSERT INTO test_item (pk, name) VALUES (50, 'other')"));
    auto third = newItem(QStringLiteral("three"));
    QVERIFY(third->save());
    QCOMPARE(second->pk(), 2);
    // The outside insert at key 50 pushes the third save to 51.
    QCOMPARE(third->pk(), 51);
}

void TestPersistentObject::saveReportsWhetherTheRowWasStored_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("logged");
    QTest::newRow("stored") << QString() << QString();
    QTest::newRow("row refused") << QStringLiteral("row")
                                 << QStringLiteral("Error inserting or updating row");
    QTest::newRow("commit refused")
        << QStringLiteral("commit")
        << QStringLiteral("Error committing row in table test_item: constraint failed");
    QTest::newRow("no connection")
        << QStringLiteral("connection")
        << QStringLiteral("Error preparing save SQL: no database connection");
}

void TestPersistentObject::saveReportsWhetherTheRowWasStored()
{
    QFETCH(QString, fault);
    QFETCH(QString, logged);
    TestDatabase db;
    // One good save first creates the table with one row, so each failed save must leave the count
    // at 1.
    QVERIFY(newItem(QStringLiteral("before"))->save());
    // A trigger made on the test's own connection aborts every insert into test_item, so the row
    // write fails.
    if (fault == QLatin1String("row"))
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON test_item "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    if (fault == QLatin1String("commit"))
        sqlite3_commit_hook(
            SQLiteInstanceManager::sharedManager().database(), [](void *) { return 1; }, nullptr);
    if (fault == QLatin1String("connection")) {
        // With the store closed and a directory standing where the .lock file goes, the store
        // cannot use its lock file, so the save has no connection.
        SQLiteInstanceManager::sharedManager().closeDatabase();
        QFile::remove(db.path() + QStringLiteral(".lock"));
        QVERIFY(QDir().mkpath(db.path() + QStringLiteral(".lock/x")));
    }

    LogCapture log;
    auto item = newItem(QStringLiteral("after"));
    const bool stored = item->save();
    // save returns true only when the row was stored, which here is only the fault-free case.
    QCOMPARE(stored, fault.isEmpty());
    if (logged.isEmpty())
        QCOMPARE(log.lines(), QStringList());
    else
        QVERIFY2(log.lines().contains(logged), qPrintable(log.lines().join(QLatin1Char('\n'))));
    // The hook is removed and the lock directory deleted before the final count, so that read is
    // not affected by the fault.
    if (fault == QLatin1String("commit"))
        sqlite3_commit_hook(SQLiteInstanceManager::sharedManager().database(), nullptr, nullptr);
    QDir(db.path() + QStringLiteral(".lock")).removeRecursively();
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM test_item")),
             fault.isEmpty() ? QStringLiteral("2") : QStringLiteral("1"));
}

QTEST_GUILESS_MAIN(TestPersistentObject)
#include "tst_persistentobject.moc"
