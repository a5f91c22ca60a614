#include "platform/BundleLocations.h"
#include "platform/FileNameCodec.h"
#include "platform/FileUri.h"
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
    void fileUris_data();
    void fileUris();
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

void TestPlatformPieces::fileUris_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("uri");
    QTest::newRow("plain") << QByteArray("/tmp/IMG_0001.JPG")
                           << QByteArray("file:///tmp/IMG_0001.JPG");
    QTest::newRow("space") << QByteArray("/tmp/a b.jpg") << QByteArray("file:///tmp/a%20b.jpg");
    QTest::newRow("UTF-8 bytes") << QByteArray("/tmp/\xc3\xbc.jpg")
                                 << QByteArray("file:///tmp/%C3%BC.jpg");
    QTest::newRow("kept punctuation")
        << QByteArray("/p/!$&'()*+,-.:=@_~") << QByteArray("file:///p/!$&'()*+,-.:=@_~");
    QTest::newRow("escaped punctuation")
        << QByteArray("/p/#?%[]") << QByteArray("file:///p/%23%3F%25%5B%5D");
    QTest::newRow("byte that is not UTF-8")
        << QByteArray("/tmp/\xff.jpg") << QByteArray("file:///tmp/%FF.jpg");
    QTest::newRow("relative path") << QByteArray("tmp/a.jpg") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestPlatformPieces::fileUris()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, uri);
    const QString text = platform::decodeFileName(path);
    QCOMPARE(platform::FileUri::encodedUriForPath(text), uri);
    QCOMPARE(platform::FileUri::urlForPath(text).isValid(), !uri.isEmpty());
    if (!uri.isEmpty())
        QCOMPARE(platform::FileUri::urlForPath(text).toEncoded(), uri);
}

QTEST_GUILESS_MAIN(TestPlatformPieces)
#include "tst_platformpieces.moc"
