/*
 * Table-driven checks of the mapping between class or property names and SQL table or column
 * names, in both directions, plus the first-letter case helpers. Each _data slot adds named rows,
 * and QtTest runs the matching slot once per row, reading that row's values through QFETCH.
 */
#include "persistence/NameMapping.h"

#include <QTest>

using namespace persistence;

class TestNameMapping : public QObject
{
    Q_OBJECT

private slots:
    void tableName_data();
    void tableName();
    void columnName_data();
    void columnName();
    void propertyName_data();
    void propertyName();
    void classNameForTable_data();
    void classNameForTable();
    void firstLetter();
};

void TestNameMapping::tableName_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("table");
    // Each capital begins a new lower-case word joined by an underscore, so the two leading
    // capitals P and S become the separate words p and s.
    QTest::newRow("photo record") << "PSPhotostreamEntity"
                                  << "p_s_photostream_entity";
    QTest::newRow("two words") << "PhotoAlbum"
                               << "photo_album";
    // A digit after letters also starts a word, so Photo2x splits into photo and 2x.
    QTest::newRow("digit starts a word") << "Photo2x"
                                         << "photo_2x";
    QTest::newRow("single letter") << "A"
                                   << "a";
    QTest::newRow("lower case") << "album"
                                << "album";
}

void TestNameMapping::tableName()
{
    QFETCH(QString, className);
    QFETCH(QString, table);
    QCOMPARE(tableNameForClassName(className), table);
    QCOMPARE(tableNameForClassName(className), table); // the cached answer is the same
}

void TestNameMapping::columnName_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("column");
    QTest::newRow("camel case") << "importTimestamp"
                                << "import_timestamp";
    QTest::newRow("all lower case") << "pathhash"
                                    << "pathhash";
    // Here the digit does not split the name: lower-case photo2x stays whole, while the
    // capitalised Photo2x in the next row becomes photo_2x.
    QTest::newRow("lower case with digit") << "photo2x"
                                           << "photo2x";
    QTest::newRow("capital with digit") << "Photo2x"
                                        << "photo_2x";
    QTest::newRow("two capitals") << "isHidden"
                                  << "is_hidden";
}

void TestNameMapping::columnName()
{
    QFETCH(QString, property);
    QFETCH(QString, column);
    QCOMPARE(stringAsSQLColumnName(property), column);
}

void TestNameMapping::propertyName_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("property");
    QTest::newRow("two words") << "import_timestamp"
                               << "importTimestamp";
    QTest::newRow("one word") << "pathhash"
                              << "pathhash";
    QTest::newRow("three words") << "timestamp_original_x"
                                 << "timestampOriginalX";
    // Underscores are dropped and the letter after each is upper-cased, but the first letter keeps
    // its case, so Odd_name becomes OddName.
    QTest::newRow("first letter kept") << "Odd_name"
                                       << "OddName";
}

void TestNameMapping::propertyName()
{
    QFETCH(QString, column);
    QFETCH(QString, property);
    QCOMPARE(stringAsPropertyString(column), property);
}

void TestNameMapping::classNameForTable_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("className");
    // The reverse mapping upper-cases each underscore-separated piece, so the one-letter pieces p
    // and s rejoin as PS.
    QTest::newRow("photo record") << "p_s_photostream_entity"
                                  << "PSPhotostreamEntity";
    QTest::newRow("two words") << "photo_album"
                               << "PhotoAlbum";
    QTest::newRow("one word") << "album"
                              << "Album";
}

void TestNameMapping::classNameForTable()
{
    QFETCH(QString, table);
    QFETCH(QString, className);
    QCOMPARE(classNameForTableName(table), className);
}

void TestNameMapping::firstLetter()
{
    QCOMPARE(stringByUppercasingFirstLetter(QStringLiteral("timestamp")),
             QStringLiteral("Timestamp"));
    QCOMPARE(stringByLowercasingFirstLetter(QStringLiteral("Timestamp")),
             QStringLiteral("timestamp"));
    // An empty string comes back empty rather than failing for lack of a first letter.
    QCOMPARE(stringByUppercasingFirstLetter(QString()), QString());
}

QTEST_GUILESS_MAIN(TestNameMapping)
#include "tst_namemapping.moc"
