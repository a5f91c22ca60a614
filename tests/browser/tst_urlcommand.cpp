/*
 * Checks three helpers used by URL commands: UrlCommand::parse, intValue and
 * IndexRange::fromLocationAndLength. Parsing splits the text at "://": the text before the first
 * one is ignored, the text up to the next one is split at "/" into a command word and arguments,
 * and the arguments are kept verbatim. Text without any "://" is not a command. intValue is
 * expected to read a leading signed decimal number and saturate at the 32-bit limits. IndexRange
 * turns a signed location and length into the non-negative indexes they cover, using 64-bit
 * results so no sum can overflow.
 */
#include "browser/commands/IndexRange.h"
#include "browser/commands/IntValue.h"
#include "browser/commands/UrlCommand.h"

#include <QTest>

#include <limits>

using namespace browser;

class TestUrlCommand : public QObject
{
    Q_OBJECT

private slots:
    void parsesTheGrammar_data();
    void parsesTheGrammar();
    void keepsOnlyTheLeadingArguments();
    void hugeTextsParseWithinTheirOwnSize();
    void readsNumbersLikeIntValue_data();
    void readsNumbersLikeIntValue();
    void rangesHoldOnlyValidIndexes_data();
    void rangesHoldOnlyValidIndexes();
};

void TestUrlCommand::parsesTheGrammar_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("isCommand");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("arguments");

    // Without "://" parse returns no value at all, rather than a command with an empty word.
    QTest::newRow("no \"://\"") << "glimmerfold:bringToFront" << false << QString()
                                << QStringList{};
    QTest::newRow("empty text") << "" << false << QString() << QStringList{};
    // An empty path still yields a command, with an empty word and no arguments.
    QTest::newRow("nothing after \"://\": empty command word")
        << "glimmerfold://" << true << "" << QStringList{};
    QTest::newRow("command without arguments")
        << "glimmerfold://bringToFront" << true << "bringToFront" << QStringList{};
    // A trailing "/" adds one empty argument, so the count is 1, not 0.
    QTest::newRow("hand-over URL: one empty argument")
        << "glimmerfold://bringToFront/" << true << "bringToFront" << QStringList{""};
    QTest::newRow("two arguments") << "glimmerfold://selectEntitiesWithIndexesInRange/0/3" << true
                                   << "selectEntitiesWithIndexesInRange" << QStringList{"0", "3"};
    // "x//a/" splits into "x", "", "a", "": empty pieces are kept as arguments, never skipped.
    QTest::newRow("empty components are arguments")
        << "glimmerfold://x//a/" << true << "x" << QStringList{"", "a", ""};
    // No percent-decoding: "%20" stays three characters.
    QTest::newRow("percent-encoding stays verbatim")
        << "glimmerfold://showEntitiyWithFileName/IMG%201.JPG" << true << "showEntitiyWithFileName"
        << QStringList{"IMG%201.JPG"};
    QTest::newRow("query and fragment stay verbatim")
        << "glimmerfold://showEntitiyWithFileName/a?b#c" << true << "showEntitiyWithFileName"
        << QStringList{"a?b#c"};
    QTest::newRow("a second \"://\" ends the path")
        << "glimmerfold://bringToFront/a://b/c" << true << "bringToFront" << QStringList{"a"};
    QTest::newRow("the scheme is not examined")
        << "http://reload" << true << "reload" << QStringList{};
    QTest::newRow("no scheme at all")
        << "://bringToFront/x" << true << "bringToFront" << QStringList{"x"};
    // The third slash begins the path, so the command word is empty and the intended word becomes
    // the first argument.
    QTest::newRow("slash right after \"://\": empty command word")
        << "glimmerfold:///bringToFront" << true << "" << QStringList{"bringToFront"};
    QTest::newRow("case is kept") << "glimmerfold://BringToFront" << true << "BringToFront"
                                  << QStringList{};
}

void TestUrlCommand::parsesTheGrammar()
{
    QFETCH(QString, url);
    QFETCH(bool, isCommand);
    QFETCH(QString, command);
    QFETCH(QStringList, arguments);

    const std::optional<UrlCommand> parsed = UrlCommand::parse(url);
    QCOMPARE(parsed.has_value(), isCommand);
    if (!parsed)
        return;
    QCOMPARE(parsed->command(), command);
    // argumentCount is compared with the full expected list; every row here has fewer arguments
    // than are kept.
    QCOMPARE(parsed->argumentCount(), arguments.size());
    for (qsizetype i = 0; i < arguments.size(); ++i)
        QCOMPARE(parsed->argument(i), arguments.at(i));
    // Asking one past the last argument gives a null string, distinct from an empty argument.
    QVERIFY(parsed->argument(arguments.size()).isNull());
}

void TestUrlCommand::keepsOnlyTheLeadingArguments()
{
    QString url = QStringLiteral("glimmerfold://showEntitiyWithFileName");
    for (int i = 0; i < 10; ++i)
        url += QStringLiteral("/a%1").arg(i);
    const std::optional<UrlCommand> parsed = UrlCommand::parse(url);
    QVERIFY(parsed);
    // The count covers all ten arguments even though only the first keptArguments are stored.
    QCOMPARE(parsed->argumentCount(), 10);
    for (qsizetype i = 0; i < UrlCommand::keptArguments; ++i)
        QCOMPARE(parsed->argument(i), QStringLiteral("a%1").arg(i));
    // Arguments past keptArguments read as null although they exist in the URL.
    QVERIFY(parsed->argument(UrlCommand::keptArguments).isNull());
}

void TestUrlCommand::hugeTextsParseWithinTheirOwnSize()
{
    // A million empty arguments would be a million strings; only a few are kept.
    const QString slashes = QStringLiteral("glimmerfold://bringToFront") + QString(1'000'000, u'/');
    const std::optional<UrlCommand> manyArguments = UrlCommand::parse(slashes);
    QVERIFY(manyArguments);
    // A million trailing slashes count as a million empty arguments; the first kept one is empty,
    // not null.
    QCOMPARE(manyArguments->argumentCount(), 1'000'000);
    QCOMPARE(manyArguments->argument(0), QStringLiteral(""));

    const QString longName(4'000'000, u'x');
    const std::optional<UrlCommand> longArgument = UrlCommand::parse(
        QString(QStringLiteral("glimmerfold://showEntitiyWithFileName/") + longName));
    QVERIFY(longArgument);
    // A single argument is not truncated: all four million characters are kept.
    QCOMPARE(longArgument->argument(0).size(), longName.size());

    // Many "://" pieces: only the first two matter.
    QString pieces;
    for (int i = 0; i < 100'000; ++i)
        pieces += QStringLiteral("a://");
    const std::optional<UrlCommand> manyPieces = UrlCommand::parse(pieces);
    QVERIFY(manyPieces);
    QCOMPARE(manyPieces->command(), QStringLiteral("a"));
    QCOMPARE(manyPieces->argumentCount(), 0);
}

void TestUrlCommand::readsNumbersLikeIntValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("value");
    constexpr qint32 max = std::numeric_limits<qint32>::max();
    constexpr qint32 min = std::numeric_limits<qint32>::min();

    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("plain") << "42" << 42;
    // Reading stops at the first character that is not an ASCII digit after optional white space
    // and one sign.
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("leading white space") << " \t\n7" << 7;
    QTest::newRow("plus sign") << "+5" << 5;
    QTest::newRow("minus sign") << "-5" << -5;
    // A sign with no digit after it gives 0, as does a second sign or a space after the sign.
    QTest::newRow("sign alone") << "-" << 0;
    QTest::newRow("two signs") << "--5" << 0;
    QTest::newRow("space after the sign") << "- 5" << 0;
    QTest::newRow("not a number") << "abc" << 0;
    QTest::newRow("digits then text") << "12abc" << 12;
    QTest::newRow("stops at a space") << "1 2" << 1;
    // Only decimal digits count: "1e3" stops at "e", "0x10" at "x" and "3.9" at the dot, with no
    // rounding.
    QTest::newRow("no exponent") << "1e3" << 1;
    QTest::newRow("no hexadecimal") << "0x10" << 0;
    QTest::newRow("no decimals") << "3.9" << 3;
    // The text is read as given, so "%31" is not a digit.
    QTest::newRow("percent-encoded digit stays text") << "%31" << 0;
    // Only the ASCII digits 0 to 9 count; a digit from another script gives 0.
    QTest::newRow("digits of other scripts are not digits") << QString(QChar(0x0663)) << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("largest") << "2147483647" << max;
    // Overflow saturates: one past the largest value gives the largest value, not a wrap to
    // negative.
    QTest::newRow("one beyond the largest") << "2147483648" << max;
    QTest::newRow("smallest") << "-2147483648" << min;
    QTest::newRow("one below the smallest") << "-2147483649" << min;
    QTest::newRow("far beyond 64 bits") << "99999999999999999999999999999" << max;
    // Saturation holds at any length, so a ten-thousand-digit number still gives the limit.
    QTest::newRow("ten thousand digits") << QString(10'000, u'9') << max;
    QTest::newRow("ten thousand digits, negative")
        << QString(QStringLiteral("-") + QString(10'000, u'9')) << min;
}

void TestUrlCommand::readsNumbersLikeIntValue()
{
    QFETCH(QString, text);
    QFETCH(qint32, value);
    QCOMPARE(intValue(text), value);
}

void TestUrlCommand::rangesHoldOnlyValidIndexes_data()
{
    QTest::addColumn<qint32>("location");
    QTest::addColumn<qint32>("length");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("count");
    constexpr qint32 max = std::numeric_limits<qint32>::max();
    constexpr qint32 min = std::numeric_limits<qint32>::min();

    // location and length are 32-bit input, while the results are 64-bit so their sum cannot
    // overflow.
    QTest::newRow("the newest photo") << 0 << 1 << qint64(0) << qint64(1);
    QTest::newRow("empty at 0") << 0 << 0 << qint64(0) << qint64(0);
    // A negative length covers nothing; the location stays 3 because it is not negative.
    QTest::newRow("negative length") << 3 << -1 << qint64(3) << qint64(0);
    // Indexes -2 to 2 are asked for; the three non-negative ones, 0 to 2, remain, starting at 0.
    QTest::newRow("negative location loses the indexes below 0")
        << -2 << 5 << qint64(0) << qint64(3);
    // -5 and -4 lie below 0, so the range is empty and moves to 0.
    QTest::newRow("entirely below 0") << -5 << 2 << qint64(0) << qint64(0);
    QTest::newRow("both negative") << -1 << -1 << qint64(0) << qint64(0);
    QTest::newRow("the largest length") << 0 << max << qint64(0) << qint64(max);
    QTest::newRow("largest location and length, no overflow")
        << max << max << qint64(max) << qint64(max);
    // min plus max is -1, so every index lies below 0: the range is empty at location 0.
    QTest::newRow("smallest location") << min << max << qint64(0) << qint64(0);
}

void TestUrlCommand::rangesHoldOnlyValidIndexes()
{
    QFETCH(qint32, location);
    QFETCH(qint32, length);
    QFETCH(qint64, first);
    QFETCH(qint64, count);
    const IndexRange range = IndexRange::fromLocationAndLength(location, length);
    QCOMPARE(range.location, first);
    QCOMPARE(range.length, count);
    QCOMPARE(range.isEmpty(), count == 0);
    // No range ever contains -1, even when the requested location was negative.
    QVERIFY(!range.contains(-1));
    if (count > 0)
        QVERIFY(range.contains(first + count - 1) && !range.contains(first + count));
}

QTEST_GUILESS_MAIN(TestUrlCommand)
#include "tst_urlcommand.moc"
