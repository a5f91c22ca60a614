/*
 * Tests ValueClass, which maps value types to SQL storage and back. It checks which class names
 * can be stored and with what column type and blob flag, and which class a QVariant maps to. It
 * also covers number text in both directions, the local date text with fixed-width fields, the
 * rejection of malformed date text, and byte and archive round trips. The last group covers the
 * tests for integer or float content in character columns. Most checks call named() or forValue()
 * and then a conversion on the ValueClass they return.
 */
#include "persistence/RowReader.h"
#include "persistence/ValueClass.h"

#include <QDateTime>
#include <QPointF>
#include <QTest>

using namespace persistence;

class TestValueClass : public QObject
{
    Q_OBJECT

private slots:
    void declaredClasses_data();
    void declaredClasses();
    void valueClasses_data();
    void valueClasses();
    void numberText_data();
    void numberText();
    void numberFromStoredText_data();
    void numberFromStoredText();
    void dateTextRoundTrip();
    void dateTextHasFixedWidthFields_data();
    void dateTextHasFixedWidthFields();
    void dateTextRejectsMalformed_data();
    void dateTextRejectsMalformed();
    void bytesAndArchives();
    void characterColumnNumberTests_data();
    void characterColumnNumberTests();
};

void TestValueClass::declaredClasses_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("storable");
    QTest::addColumn<QString>("columnType");
    QTest::addColumn<bool>("blob");
    QTest::newRow("text") << "NSString" << true << "TEXT" << false;
    QTest::newRow("number") << "NSNumber" << true << "REAL" << false;
    QTest::newRow("date") << "NSDate" << true << "REAL" << false;
    QTest::newRow("bytes") << "NSData" << true << "TEXT" << true;
    QTest::newRow("mutable bytes") << "NSMutableData" << true << "TEXT" << true;
    QTest::newRow("streamable Qt type") << "QPointF" << true << "BLOB" << true;
    // A class name with no ValueClass gives nullptr from named().
    QTest::newRow("unknown class") << "NSImageRep" << false << "" << false;
}

void TestValueClass::declaredClasses()
{
    QFETCH(QString, className);
    QFETCH(bool, storable);
    QFETCH(QString, columnType);
    QFETCH(bool, blob);
    const ValueClass *valueClass = ValueClass::named(className);
    QCOMPARE(valueClass != nullptr, storable);
    // For an unknown class only the null result is checked.
    if (!valueClass)
        return;
    QCOMPARE(valueClass->className(), className);
    QCOMPARE(valueClass->columnTypeForObjectStorage(), columnType);
    QCOMPARE(valueClass->shouldBeStoredInBlob(), blob);
}

void TestValueClass::valueClasses_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("className");
    QTest::newRow("text") << QVariant(QStringLiteral("x")) << "NSString";
    QTest::newRow("int") << QVariant(3) << "NSNumber";
    QTest::newRow("bool") << QVariant(true) << "NSNumber";
    QTest::newRow("double") << QVariant(2.5) << "NSNumber";
    QTest::newRow("date") << QVariant(QDateTime::currentDateTime()) << "NSDate";
    QTest::newRow("bytes") << QVariant(QByteArray("ab")) << "NSData";
    QTest::newRow("point") << QVariant(QPointF(1, 2)) << "QPointF";
    // A list has no ValueClass, which shows as an empty name.
    QTest::newRow("list") << QVariant(QVariantList{1}) << "";
}

void TestValueClass::valueClasses()
{
    QFETCH(QVariant, value);
    QFETCH(QString, className);
    const ValueClass *valueClass = ValueClass::forValue(value);
    QCOMPARE(valueClass ? valueClass->className() : QString(), className);
}

void TestValueClass::numberText_data()
{
    QTest::addColumn<QVariant>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("int") << QVariant(3) << "3";
    QTest::newRow("negative") << QVariant(-42) << "-42";
    // Booleans are stored as 1 and 0.
    QTest::newRow("true") << QVariant(true) << "1";
    QTest::newRow("false") << QVariant(false) << "0";
    QTest::newRow("double") << QVariant(2.5) << "2.5";
    QTest::newRow("tenth") << QVariant(0.1) << "0.1";
    // The float 0.1 must print as 0.1, not as its widened double 0.10000000149011612.
    QTest::newRow("float tenth") << QVariant(0.1f) << "0.1";
    // The largest quint64 must print as all 20 digits, not in floating-point form.
    QTest::newRow("large unsigned")
        << QVariant(quint64(18446744073709551615ULL)) << "18446744073709551615";
}

void TestValueClass::numberText()
{
    QFETCH(QVariant, number);
    QFETCH(QString, text);
    QCOMPARE(ValueClass::named(QStringLiteral("NSNumber"))->sqlColumnRepresentationOfSelf(number),
             text);
}

void TestValueClass::numberFromStoredText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("number");
    QTest::newRow("integer") << "3" << QVariant(qlonglong(3));
    QTest::newRow("fraction") << "2.5" << QVariant(2.5);
    // An integral fraction such as "3.0" comes back as the integer 3.
    QTest::newRow("integral double") << "3.0" << QVariant(qlonglong(3));
    QTest::newRow("negative") << "-7" << QVariant(qlonglong(-7));
    QTest::newRow("leading blanks") << "  12" << QVariant(qlonglong(12));
    // Text that is not a number, and empty text, both give integer 0 rather than a null value.
    QTest::newRow("not a number") << "abc" << QVariant(qlonglong(0));
    QTest::newRow("empty") << "" << QVariant(qlonglong(0));
}

void TestValueClass::numberFromStoredText()
{
    QFETCH(QString, text);
    QFETCH(QVariant, number);
    const QVariant parsed =
        ValueClass::named(QStringLiteral("NSNumber"))->objectWithSqlColumnRepresentation(text);
    // The type is compared as well as the value, so 3 as a double would fail.
    QCOMPARE(parsed.metaType(), number.metaType());
    QCOMPARE(parsed, number);
}

void TestValueClass::dateTextRoundTrip()
{
    const QDateTime date(QDate(2015, 6, 1), QTime(12, 30, 5, 123), Qt::LocalTime);
    const QString text = dateToStorageText(date);
    // Four fraction digits: 123 ms becomes ".1230".
    QCOMPARE(text, QStringLiteral("2015-06-01 12:30:05.1230"));
    QCOMPARE(dateFromStorageText(text), date);
    // With no fraction the milliseconds are 0, 123 ms earlier than date. The fraction ".5" means
    // 500 ms, 377 ms later.
    QCOMPARE(dateFromStorageText(u"2015-06-01 12:30:05"), date.addMSecs(-123));
    QCOMPARE(dateFromStorageText(u"2015-06-01 12:30:05.5"), date.addMSecs(377));
}

void TestValueClass::dateTextHasFixedWidthFields_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QString>("text");
    const auto local = [](int y, int mo, int d, int h, int mi, int s, int ms) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
    };
    // Each field is zero-padded, for example 6 ms becomes ".0060".
    QTest::newRow("padded fields") << local(2015, 1, 2, 3, 4, 5, 6) << "2015-01-02 03:04:05.0060";
    QTest::newRow("last moment of a year")
        << local(1999, 12, 31, 23, 59, 59, 999) << "1999-12-31 23:59:59.9990";
    QTest::newRow("early year") << local(7, 3, 9, 0, 0, 0, 0) << "0007-03-09 00:00:00.0000";
    // A five-digit year is written in full instead of being cut to four digits.
    QTest::newRow("year past 9999")
        << local(12345, 6, 7, 8, 9, 10, 11) << "12345-06-07 08:09:10.0110";
    // An invalid date gives a null string.
    QTest::newRow("invalid") << QDateTime() << QString();
}

void TestValueClass::dateTextHasFixedWidthFields()
{
    QFETCH(QDateTime, date);
    QFETCH(QString, text);
    QCOMPARE(dateToStorageText(date), text);
}

void TestValueClass::dateTextRejectsMalformed_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("month 13") << "2015-13-01 12:00:00.0000";
    QTest::newRow("all zeros") << "0000-00-00 00:00:00.0000";
    QTest::newRow("letters") << "2015-ab-01 12:00:00.0000";
    QTest::newRow("trailing dot") << "2015-06-01 12:00:00.";
    // Sixty thousand nines then a letter: a very long fraction is still rejected.
    QTest::newRow("long fraction garbage") << QStringLiteral("2015-06-01 12:00:00.") +
                                                  QString(60000, QLatin1Char('9')) +
                                                  QStringLiteral("x");
    // Full-width digits are rejected even though they are digits.
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("２０１５-06-01 12:00:00.0000");
}

void TestValueClass::dateTextRejectsMalformed()
{
    QFETCH(QString, text);
    QVERIFY(!dateFromStorageText(text).isValid());
    // The NSDate class also gives a null value for each of these texts.
    QVERIFY(ValueClass::named(QStringLiteral("NSDate"))
                ->objectWithSqlColumnRepresentation(text)
                .isNull());
}

void TestValueClass::bytesAndArchives()
{
    const ValueClass *bytes = ValueClass::named(QStringLiteral("NSData"));
    const QByteArray data("\x00\x01\xff", 3);
    // The byte round trip keeps zero and 0xff bytes.
    QCOMPARE(bytes->objectWithSQLBlobRepresentation(bytes->sqlBlobRepresentationOfSelf(data))
                 .toByteArray(),
             data);

    const ValueClass *point = ValueClass::named(QStringLiteral("QPointF"));
    const QByteArray archive = point->sqlBlobRepresentationOfSelf(QPointF(1.5, -2));
    QCOMPARE(point->objectWithSQLBlobRepresentation(archive).toPointF(), QPointF(1.5, -2));
    // Empty input and arbitrary bytes both decode to a null value.
    QVERIFY(point->objectWithSQLBlobRepresentation(QByteArray()).isNull());
    QVERIFY(point->objectWithSQLBlobRepresentation(QByteArray("garbage")).isNull());
    // An archive of another class is not taken for this one.
    const QByteArray rectArchive = ValueClass::named(QStringLiteral("QRectF"))
                                       ->sqlBlobRepresentationOfSelf(QRectF(0, 0, 1, 1));
    QVERIFY(point->objectWithSQLBlobRepresentation(rectArchive).isNull());
}

void TestValueClass::characterColumnNumberTests_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("integer");
    QTest::addColumn<bool>("floating");
    QTest::newRow("digits") << "1" << true << false;
    QTest::newRow("padded digits") << " 42 " << true << false;
    // Blanks alone count as an integer, while empty text counts as neither.
    QTest::newRow("only blanks") << "   " << true << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("decimal") << "2.5" << false << true;
    QTest::newRow("two separators") << "1.2.3" << false << false;
    // A grouping comma still counts as a float.
    QTest::newRow("grouped decimal") << "1,234.5" << false << true;
    // A leading minus sign makes text count as neither an integer nor a float.
    QTest::newRow("signed") << "-1" << false << false;
    QTest::newRow("word") << "YES" << false << false;
}

void TestValueClass::characterColumnNumberTests()
{
    QFETCH(QString, text);
    QFETCH(bool, integer);
    QFETCH(bool, floating);
    QCOMPARE(textHoldsIntegerValue(text), integer);
    QCOMPARE(textHoldsFloatValue(text), floating);
}

QTEST_GUILESS_MAIN(TestValueClass)
#include "tst_valueclass.moc"
