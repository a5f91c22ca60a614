#include "TestRecords.h"
#include "common/LogCapture.h"
#include "common/TestDatabase.h"

#include "persistence/RecordClass.h"
#include "persistence/SQLiteInstanceManager.h"

#include <QTest>

using namespace persistence;

class TestTableCheck : public QObject
{
    Q_OBJECT

private slots:
    void firstUseCreatesTableAndCounter();
    void columnTypes_data();
    void columnTypes();
    void collectionPropertiesGetSideTables();
    void addedPropertyGetsColumn();
    void indexNamesAndColumns();
    void checkedOncePerProcessUntilCachesCleared();
    void subclassReplacesAncestorDeclaration();
};

void TestTableCheck::firstUseCreatesTableAndCounter()
{
    TestDatabase db;
    db.open();
    LogCapture log;
    TestItem::staticRecordClass().tableCheck();

    QVERIFY(SQLiteInstanceManager::sharedManager().tableExists(QStringLiteral("test_item")));
    // The first check adds exactly one counter row for the table, starting at 0.
    QCOMPARE(db.query(QStringLiteral("SELECT name, seq FROM SQLITESEQUENCE")),
             QStringList{QStringLiteral("test_item|0")});
    // The counter table's creation statement must match this text exactly.
    QCOMPARE(
        db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'SQLITESEQUENCE'")),
        QStringLiteral("CREATE TABLE SQLITESEQUENCE (name TEXT PRIMARY KEY, seq INTEGER)"));
    // A first check on an empty database logs nothing.
    QCOMPARE(log.lines(), QStringList());
}

void TestTableCheck::columnTypes_data()
{
    QTest::addColumn<QString>("column");
    // An empty type marks a property that must not get a column.
    QTest::addColumn<QString>("type"); // empty: no column
    QTest::newRow("text") << "name"
                          << "TEXT";
    QTest::newRow("int") << "count"
                         << "INTEGER";
    QTest::newRow("unsigned long long") << "big_count"
                                        << "INTEGER";
    QTest::newRow("double") << "ratio"
                            << "REAL";
    // A property declared with the type code c maps to TEXT, while the B row maps to INTEGER.
    QTest::newRow("Boolean flag c") << "flag"
                                    << "TEXT";
    QTest::newRow("bool B") << "enabled"
                            << "INTEGER";
    QTest::newRow("date") << "created"
                          << "REAL";
    QTest::newRow("bytes") << "payload"
                           << "TEXT";
    QTest::newRow("number") << "score"
                            << "REAL";
    QTest::newRow("archived value") << "position"
                                    << "BLOB";
    QTest::newRow("record reference") << "partner"
                                      << "TEXT";
    QTest::newRow("transient") << "scratch"
                               << "";
    QTest::newRow("read-only") << "summary"
                               << "";
}

void TestTableCheck::columnTypes()
{
    QFETCH(QString, column);
    QFETCH(QString, type);
    TestDatabase db;
    TestItem::staticRecordClass().tableCheck();
    // Reads the declared type of one column. The transient and read-only rows expect the empty
    // result of a query that finds no such column.
    QCOMPARE(db.scalar(
                 QStringLiteral("SELECT type FROM pragma_table_info('test_item') WHERE name = '%1'")
                     .arg(column)),
             type);
}

void TestTableCheck::collectionPropertiesGetSideTables()
{
    TestDatabase db;
    // Four properties: three collection types and one string.
    const auto owner =
        makeClass(QStringLiteral("Owner"), {{QStringLiteral("tags"), "@\"NSArray\""},
                                            {QStringLiteral("labels"), "@\"NSMutableDictionary\""},
                                            {QStringLiteral("members"), "@\"NSSet\""},
                                            {QStringLiteral("title"), "@\"NSString\""}});
    owner->tableCheck();

    // Only pk and title become columns: the three collection properties get no column in the owner
    // table.
    QCOMPARE(db.query(QStringLiteral("SELECT name FROM pragma_table_info('owner')")),
             (QStringList{QStringLiteral("pk"), QStringLiteral("title")}));
    const auto ddl = [&](const QString &table) {
        return db.scalar(
            QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(table));
    };
    // The array side table is keyed by parent and array_index, so element order is kept.
    QCOMPARE(
        ddl(QStringLiteral("owner_tags")),
        QStringLiteral(
            "CREATE TABLE owner_tags (parent_pk, array_index INTEGER, fk INTEGER, fk_table_name TEXT, object_data TEXT, object_class BLOB, PRIMARY KEY (parent_pk, array_index))"));
    // The dictionary side table is keyed by parent and dictionary_key.
    QCOMPARE(
        ddl(QStringLiteral("owner_labels")),
        QStringLiteral(
            "CREATE TABLE owner_labels (parent_pk integer, dictionary_key TEXT, fk INTEGER, fk_table_name TEXT, object_data BLOB, object_class TEXT, PRIMARY KEY (parent_pk, dictionary_key))"));
    // The set side table has neither an index column nor a primary key.
    QCOMPARE(
        ddl(QStringLiteral("owner_members")),
        QStringLiteral(
            "CREATE TABLE owner_members (parent_pk INTEGER, fk INTEGER, fk_table_name TEXT, object_data BLOB, object_class TEXT)"));
}

void TestTableCheck::addedPropertyGetsColumn()
{
    TestDatabase db;
    {
        // The first declaration exists only in this block. Its table gets a row before the
        // declaration goes away.
        const auto release1 =
            makeClass(QStringLiteral("Evolving"), {{QStringLiteral("title"), "@\"NSString\""}});
        release1->tableCheck();
        db.execute(QStringLiteral("INSERT INTO evolving (pk, title) VALUES (1, 'old')"));
    }
    db.reopenAsNewProcess();

    LogCapture diagnostics(platform::SystemLog::Flavour::Application);
    // The same class name, with three more properties of the types @"NSDate", f and ^v.
    const auto release2 =
        makeClass(QStringLiteral("Evolving"), {{QStringLiteral("title"), "@\"NSString\""},
                                               {QStringLiteral("addedAt"), "@\"NSDate\""},
                                               {QStringLiteral("rating"), "f"},
                                               {QStringLiteral("oddCode"), "^v"}});
    release2->tableCheck();
    // Columns are appended in declaration order after the existing ones, with camel-case names
    // turned to snake case, for example addedAt becomes added_at.
    QCOMPARE(
        db.query(QStringLiteral("SELECT name || ' ' || type FROM pragma_table_info('evolving')")),
        (QStringList{QStringLiteral("pk INTEGER"), QStringLiteral("title TEXT"),
                     QStringLiteral("added_at REAL"), QStringLiteral("rating REAL"),
                     QStringLiteral("odd_code TEXT")}));
    // The existing row keeps its value, and the added column is NULL for it.
    QCOMPARE(db.query(QStringLiteral("SELECT pk, title, added_at FROM evolving")),
             QStringList{QStringLiteral("1|old|NULL")});

    // The next start finds every column in place and alters nothing.
    db.reopenAsNewProcess();
    const QString schemaBefore =
        db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'evolving'"));
    release2->tableCheck();
    QCOMPARE(db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'evolving'")),
             schemaBefore);
    // Neither check logged anything: neither adding columns nor finding them present.
    QCOMPARE(diagnostics.lines(), QStringList());
}

void TestTableCheck::indexNamesAndColumns()
{
    TestDatabase db;
    // One index over two properties, given by property name.
    const auto photoTable =
        makeClass(QStringLiteral("PhotoTable"),
                  {{QStringLiteral("path"), "@\"NSString\""}, {QStringLiteral("isHidden"), "c"}},
                  QList<QStringList>{{QStringLiteral("path"), QStringLiteral("isHidden")}});
    photoTable->tableCheck();
    // The index name is the table name followed by each converted column name. The columns keep
    // the order they were listed in.
    QCOMPARE(
        db.scalar(QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'photo_table'")),
        QStringLiteral("CREATE INDEX photo_table_path_is_hidden on photo_table (path, is_hidden)"));
}

void TestTableCheck::checkedOncePerProcessUntilCachesCleared()
{
    TestDatabase db;
    TestItem::staticRecordClass().tableCheck();
    db.execute(QStringLiteral("DROP TABLE test_item"));
    // The second check in the same process is skipped, so the dropped table is not recreated.
    TestItem::staticRecordClass().tableCheck();
    QVERIFY(!SQLiteInstanceManager::sharedManager().tableExists(QStringLiteral("test_item")));

    // Deleting the database clears the caches: the next use checks the table again.
    SQLiteInstanceManager::sharedManager().deleteDatabase();
    TestItem::staticRecordClass().tableCheck();
    QVERIFY(SQLiteInstanceManager::sharedManager().tableExists(QStringLiteral("test_item")));
}

void TestTableCheck::subclassReplacesAncestorDeclaration()
{
    TestDatabase db;
    // Checks the table of the subclass.
    TestDerivedRecord::staticRecordClass().tableCheck();
    // Exactly four columns in this order, with the types the subclass declaration gives.
    QCOMPARE(db.query(QStringLiteral(
                 "SELECT name || ' ' || type FROM pragma_table_info('test_derived_record')")),
             (QStringList{QStringLiteral("pk INTEGER"), QStringLiteral("title TEXT"),
                          QStringLiteral("weight REAL"), QStringLiteral("extra TEXT")}));
}

QTEST_GUILESS_MAIN(TestTableCheck)
#include "tst_tablecheck.moc"
