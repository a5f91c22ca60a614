/*
 * Checks version comparison. isVersion is true only when the first string is strictly greater,
 * comparing up to three components read as integers. normaliseValuesFromArray pads a component
 * list with "0" up to three entries.
 */
#include "browser/settings/VersionComparator.h"

#include <QTest>

using browser::VersionComparator;

class TestVersionComparator : public QObject
{
    Q_OBJECT

private slots:
    void comparesVersions_data();
    void comparesVersions();
    void normalisesToThreeComponents_data();
    void normalisesToThreeComponents();
};

void TestVersionComparator::comparesVersions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("greater");

    // Each row gives a name, the left and right version strings, and whether the left is strictly
    // greater.
    const auto row = [](const char *name, const char *a, const char *b, bool greater) {
        QTest::newRow(name) << QString::fromLatin1(a) << QString::fromLatin1(b) << greater;
    };
    row("1.1 beats 1.0.4", "1.1", "1.0.4", true);
    row("1.0 equals 1.0.0", "1.0", "1.0.0", false);
    // Only the first three components count, so a fourth one neither wins nor loses.
    row("the fourth component is ignored", "1.0.4.1", "1.0.4", false);
    row("nor does it lose", "1.0.4", "1.0.4.1", false);
    row("equal versions", "1.0.4", "1.0.4", false);
    row("smaller minor", "1.0.4", "1.1", false);
    row("major decides first", "2.0", "1.9.9", true);
    // Components compare as numbers: as text "10" sorts before "9", but as a number it is larger.
    row("numbers, not text: 1.10 beats 1.9", "1.10", "1.9", true);
    row("numbers, not text: 1.0.10 beats 1.0.9", "1.0.10", "1.0.9", true);
    row("empty is 0.0.0", "", "0", false);
    row("anything beats empty", "1", "", true);
    // Each component is read from its leading digits, so "4b2" reads as 4 and "5b" as 5.
    row("suffix after the digits is ignored", "1.0.4b2", "1.0.4", false);
    row("suffix with a larger number", "1.0.5b", "1.0.4", true);
    row("text without digits reads 0", "beta", "0.0.0", false);
    row("leading white space is skipped", " 2.0", "1.0", true);
    row("negative components", "0.0", "-1.0", true);
    // Components above the int range clamp to 2147483647, so 99999999999 equals 2147483647 and
    // beats 2147483646.
    row("numbers beyond 32 bits saturate alike", "99999999999.0", "2147483647.0", false);
    row("a saturated number beats a smaller one", "99999999999", "2147483646", true);
}

void TestVersionComparator::comparesVersions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, greater);
    QCOMPARE(VersionComparator::isVersion(a, b), greater);
}

void TestVersionComparator::normalisesToThreeComponents_data()
{
    QTest::addColumn<QStringList>("components");
    QTest::addColumn<QStringList>("normalised");
    QTest::newRow("none") << QStringList{} << QStringList{"0", "0", "0"};
    QTest::newRow("one") << QStringList{"1"} << QStringList{"1", "0", "0"};
    QTest::newRow("two") << QStringList{"1", "2"} << QStringList{"1", "2", "0"};
    QTest::newRow("three, unchanged") << QStringList{"1", "2", "3"} << QStringList{"1", "2", "3"};
    // Lists of three or more entries come back unchanged; nothing is truncated.
    QTest::newRow("four, unchanged")
        << QStringList{"1", "2", "3", "4"} << QStringList{"1", "2", "3", "4"};
}

void TestVersionComparator::normalisesToThreeComponents()
{
    QFETCH(QStringList, components);
    QFETCH(QStringList, normalised);
    QCOMPARE(VersionComparator::normaliseValuesFromArray(components), normalised);
}

QTEST_GUILESS_MAIN(TestVersionComparator)
#include "tst_versioncomparator.moc"
