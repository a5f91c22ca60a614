#include "platform/BundleLocations.h"
#include "platform/FileNameCodec.h"
#include "platform/StringTable.h"

#include <QTest>

using namespace platform;

// File names that are not UTF-8, string tables and bundle paths.
class TestPlatformPieces : public QObject
{
    Q_OBJECT

private slots:
    void fileNamesRoundTrip_data();
    void fileNamesRoundTrip();
    void textThatIsNotAFileName();
    void stringTables();
    void bundlePaths_data();
    void bundlePaths();
};

void TestPlatformPieces::fileNamesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII") << QByteArray("/photos/IMG_0001.JPG");
    QTest::newRow("UTF-8") << QByteArray("/photos/caf\xc3\xa9.jpg");
    QTest::newRow("Latin-1") << QByteArray("/photos/caf\xe9.jpg");
    QTest::newRow("cut UTF-8 sequence") << QByteArray("/photos/\xe2\x82.jpg");
    QTest::newRow("overlong slash") << QByteArray("/photos/\xc0\xaf.jpg");
    QTest::newRow("encoded surrogate") << QByteArray("/photos/\xed\xb2\x80.jpg");
    QTest::newRow("beyond Unicode") << QByteArray("/photos/\xf4\x90\x80\x80.jpg");
    QTest::newRow("lone continuation bytes") << QByteArray("\x80\x81\xff");
}

void TestPlatformPieces::fileNamesRoundTrip()
{
    QFETCH(QByteArray, bytes);
    const QString text = decodeFileName(bytes);
    QCOMPARE(encodeFileName(text), bytes);
}

void TestPlatformPieces::textThatIsNotAFileName()
{
    // Ordinary text encodes as UTF-8, and distinct invalid names stay distinct.
    QCOMPARE(encodeFileName(QString::fromUtf8("h\xc3\xa9")), QByteArray("h\xc3\xa9"));
    QVERIFY(decodeFileName("a\xe9") != decodeFileName("a\xe8"));
    QVERIFY(decodeFileName("a\xe9") != decodeFileName("a\xc3\xa9"));
}

void TestPlatformPieces::stringTables()
{
    const auto entries =
        StringTable::parse(QStringLiteral("/* a comment */\n"
                                          "\"plain\" = \"Plain text\";\n"
                                          "  \"quoted\"=\"Say \\\"hi\\\"\\nnow\" ;\n"
                                          "not an entry\n"
                                          "\"unterminated\" = \"x\"\n"));
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.value(QStringLiteral("plain")), QStringLiteral("Plain text"));
    QCOMPARE(entries.value(QStringLiteral("quoted")), QStringLiteral("Say \"hi\"\nnow"));
    QCOMPARE(StringTable::text(QStringLiteral("UI"), QStringLiteral("kAddedEntities")),
             QStringLiteral("%1 new photos"));
    QCOMPARE(StringTable::text(QStringLiteral("UI"), QStringLiteral("no such key"),
                               QStringLiteral("fallback")),
             QStringLiteral("fallback"));
    QCOMPARE(StringTable::text(QStringLiteral("NoSuchTable"), QStringLiteral("x")), QString());
}

void TestPlatformPieces::bundlePaths_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("bundle");
    QTest::newRow("browser") << "/opt/Glimmerfold.app/Contents/MacOS/Glimmerfold"
                             << "/opt/Glimmerfold.app";
    QTest::newRow("nested agent")
        << "/opt/Glimmerfold.app/Contents/Library/LaunchServices/Freshframes.app/Contents/MacOS/Freshframes"
        << "/opt/Glimmerfold.app/Contents/Library/LaunchServices/Freshframes.app";
    QTest::newRow("not in a bundle") << "/usr/bin/glimmerfold"
                                     << "";
    QTest::newRow("too shallow") << "/Glimmerfold"
                                 << "";
}

void TestPlatformPieces::bundlePaths()
{
    QFETCH(QString, executable);
    QFETCH(QString, bundle);
    QCOMPARE(BundleLocations::bundlePathForExecutable(executable), bundle);
}

QTEST_GUILESS_MAIN(TestPlatformPieces)
#include "tst_platformpieces.moc"
