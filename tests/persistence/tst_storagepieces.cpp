/*
 * Tests two storage pieces: PropertyValues, a record's value store with slots 0 to 63, and the
 * connection's StatementCache, which lends prepared statements through Lease objects. The value
 * tests cover set, replace, clear, out-of-range slots and batch merges, where an invalid QVariant
 * means no value. The cache tests check three things. First, a statement returns reset when its
 * lease ends. Second, a second lease held at the same time gets its own statement. Third, a
 * statement that failed to prepare is prepared again later, and the database still closes with
 * statements cached.
 */
#include "common/TestDatabase.h"

#include "persistence/PropertyValues.h"
#include "persistence/SQLiteInstanceManager.h"
#include "persistence/StatementCache.h"

#include <QTest>

#include <sqlite3.h>

using namespace persistence;

// The packed value store of a record and the statement cache of the connection.
class TestStoragePieces : public QObject
{
    Q_OBJECT

private slots:
    void valuesSetInAnyOrder();
    void clearingAValueFreesItsSlot();
    void slotsOutOfRangeAreIgnored();
    void valuesSetTogether();
    void cachedStatementIsReused();
    void nestedUseGetsItsOwnStatement();
    void failedStatementIsPreparedAgain();
    void closingWithCachedStatements();
};

void TestStoragePieces::valuesSetInAnyOrder()
{
    PropertyValues values;
    // Slots are set out of order, including both ends of the range, 0 and 63.
    for (int slot : {9, 0, 63, 5, 1})
        values.setValue(slot, slot * 10);
    for (int slot : {9, 0, 63, 5, 1})
        QCOMPARE(values.value(slot), QVariant(slot * 10));
    // A slot that was never set reads as an invalid QVariant.
    QVERIFY(!values.value(2).isValid());
    // Replacing a value with one of another type changes only that slot.
    values.setValue(5, QStringLiteral("replaced"));
    QCOMPARE(values.value(5), QVariant(QStringLiteral("replaced")));
    QCOMPARE(values.value(9), QVariant(90));
}

void TestStoragePieces::clearingAValueFreesItsSlot()
{
    PropertyValues values;
    values.setValue(3, 30);
    values.setValue(7, 70);
    // Setting an invalid QVariant clears slot 3 and leaves slot 7 in place.
    values.setValue(3, QVariant());
    QVERIFY(!values.value(3).isValid());
    QCOMPARE(values.value(7), QVariant(70));
    values.setValue(4, QVariant::fromValue(QString())); // a null text counts as no value
    QVERIFY(!values.value(4).isValid());
    // A cleared slot can be filled again.
    values.setValue(3, 31);
    QCOMPARE(values.value(3), QVariant(31));
    QCOMPARE(values.value(7), QVariant(70));
}

void TestStoragePieces::slotsOutOfRangeAreIgnored()
{
    PropertyValues values;
    // Slots -1 and 64 lie outside 0 to 63. Setting them does nothing, and reading them gives an
    // invalid value.
    values.setValue(-1, 1);
    values.setValue(64, 1);
    QVERIFY(!values.value(-1).isValid());
    QVERIFY(!values.value(64).isValid());
}

void TestStoragePieces::valuesSetTogether()
{
    // At once into an empty store: any order, absent values and slots out of range left out.
    PropertyValues values;
    // Traced: 9, 0, 63 and 5 are stored; 4 is absent; -1 and 64 are dropped.
    values.setValues({{9, 90}, {0, 0}, {63, 630}, {4, QVariant()}, {-1, 1}, {64, 1}, {5, 50}});
    for (int slot : {9, 0, 63, 5})
        QCOMPARE(values.value(slot), QVariant(slot * 10));
    // Slot 1 was never given, so it reads as invalid like the skipped ones.
    for (int slot : {4, -1, 64, 1})
        QVERIFY(!values.value(slot).isValid());

    // Into a store that has values: merged with them, as one by one.
    values.setValues({{1, 10}, {9, QVariant()}, {5, 55}});
    QCOMPARE(values.value(1), QVariant(10));
    QVERIFY(!values.value(9).isValid());
    QCOMPARE(values.value(5), QVariant(55));
    QCOMPARE(values.value(63), QVariant(630));
}

void TestStoragePieces::cachedStatementIsReused()
{
    TestDatabase db;
    SQLiteInstanceManager &manager = SQLiteInstanceManager::sharedManager();
    sqlite3_stmt *first = nullptr;
    {
        // The lease lives only inside this block, and ending it hands the statement back to the
        // cache.
        const StatementCache::Lease lease =
            manager.statementCache().acquire(manager.database(), QStringLiteral("SELECT 1"));
        QVERIFY(lease->next());
        // The raw handle is kept only to compare identity with the next lease.
        first = lease->handle();
    }
    const StatementCache::Lease again =
        manager.statementCache().acquire(manager.database(), QStringLiteral("SELECT 1"));
    // The same SQL text gets back the very same prepared statement.
    QCOMPARE(again->handle(), first);
    QVERIFY(again->next()); // reset when the first lease ended
    QCOMPARE(again->columnInt(0), 1);
}

void TestStoragePieces::nestedUseGetsItsOwnStatement()
{
    TestDatabase db;
    SQLiteInstanceManager &manager = SQLiteInstanceManager::sharedManager();
    // outer is still held when inner is acquired.
    const StatementCache::Lease outer =
        manager.statementCache().acquire(manager.database(), QStringLiteral("SELECT 2"));
    const StatementCache::Lease inner =
        manager.statementCache().acquire(manager.database(), QStringLiteral("SELECT 2"));
    // A statement still on lease is not shared, so the same SQL gets a second prepared statement.
    QVERIFY(outer->handle() != inner->handle());
    // Both statements step independently.
    QVERIFY(outer->next() && inner->next());
}

void TestStoragePieces::failedStatementIsPreparedAgain()
{
    TestDatabase db;
    SQLiteInstanceManager &manager = SQLiteInstanceManager::sharedManager();
    const QString sql = QStringLiteral("SELECT count(*) FROM later");
    // Preparing against a table that does not exist yet gives an invalid statement. The temporary
    // lease ends at the end of this line.
    QVERIFY(!manager.statementCache().acquire(manager.database(), sql)->isValid());
    manager.executeUpdateSQL(QStringLiteral("CREATE TABLE later (x)"));
    const StatementCache::Lease lease = manager.statementCache().acquire(manager.database(), sql);
    // The same SQL now prepares validly, so the failed attempt was not kept in the cache.
    QVERIFY(lease->isValid());
}

void TestStoragePieces::closingWithCachedStatements()
{
    TestDatabase db;
    SQLiteInstanceManager &manager = SQLiteInstanceManager::sharedManager();
    {
        // After this block a prepared statement sits in the cache with no lease.
        const StatementCache::Lease lease =
            manager.statementCache().acquire(manager.database(), QStringLiteral("SELECT 3"));
    }
    QVERIFY(
        manager
            .closeDatabase()); // the cache finalizes its statements first, so SQLite closes cleanly
    // database() reopens after the close, and the cache prepares the statement anew for the new
    // connection.
    const StatementCache::Lease lease =
        manager.statementCache().acquire(manager.database(), QStringLiteral("SELECT 3"));
    QVERIFY(lease->next());
}

QTEST_GUILESS_MAIN(TestStoragePieces)
#include "tst_storagepieces.moc"
