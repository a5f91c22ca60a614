/*
 * Unit tests for the photostream entity and its helpers: path digests, EXIF date parsing and
 * metadata injection, thumbnail sizing and loading, refusal of implausible or unreadable files,
 * ordering, and persistence. Most cases build entities with PSPhotostreamEntity::withPath. They
 * feed metadata either directly as PhotoMetadata or through ExifReader::read on JPEGs that
 * PhotoFactory writes into a QTemporaryDir. The image loader is checked through its pure size
 * functions and on real files, including a FIFO and a directory. The last case saves an entity
 * into a TestDatabase, reopens it and confirms that only persistent columns come back.
 */
#include "common/PhotoFactory.h"
#include "common/TestDatabase.h"

#include "photolibrary/ExifReader.h"
#include "photolibrary/MD5Digest.h"
#include "photolibrary/PSPhotostreamEntity.h"
#include "photolibrary/PhotoImageLoader.h"
#include "platform/FileNameCodec.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace photolibrary;

class TestPhotostreamEntity : public QObject
{
    Q_OBJECT

private slots:
    void pathHash();
    void pathHashOfNamesThatAreNotUtf8();
    void equality();
    void metadataInjection();
    void exifDates_data();
    void exifDates();
    void metadataFromRealFile();
    void thumbnailSizes_data();
    void thumbnailSizes();
    void thumbnailFromFile();
    void plausibleImageSizes_data();
    void plausibleImageSizes();
    void refusedFilesGiveNoImage();
    void newestFirst();
    void storedRecordHasNoTransientValues();
};

void TestPhotostreamEntity::pathHash()
{
    const QString path = QStringLiteral("/home/me/Library/sub/01/IMG_0001.JPG");
    // md5Digest must equal the lowercase hex MD5 of the path's UTF-8 bytes, 32 characters long, so
    // it stays comparable with a digest computed directly with QCryptographicHash.
    const QString digest = md5Digest(path);
    QCOMPARE(digest, QString::fromLatin1(
                         QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Md5).toHex()));
    QCOMPARE(digest.size(), 32);
    QCOMPARE(digest, digest.toLower());
    QCOMPARE(md5Digest(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    // A name with a multibyte UTF-8 character is hashed over exactly those bytes, not over some
    // other encoding of the text.
    QCOMPARE(md5Digest(QString::fromUtf8("/ph\xc3\xb6to.jpg")),
             QString::fromLatin1(
                 QCryptographicHash::hash("/ph\xc3\xb6to.jpg", QCryptographicHash::Md5).toHex()));
}

void TestPhotostreamEntity::pathHashOfNamesThatAreNotUtf8()
{
    // Two Latin-1 names that a lossy decoding would both turn into "caf\ufffd.jpg".
    const QByteArray first("caf\xe9.jpg");
    // The two byte strings are not valid UTF-8. decodeFileName must keep them distinct and
    // reversible, encodeFileName must give back the original bytes, and md5Digest must hash those
    // raw bytes rather than a replacement character.
    const QByteArray second("caf\xe8.jpg");
    const QString firstText = platform::decodeFileName(first);
    const QString secondText = platform::decodeFileName(second);
    QVERIFY(firstText != secondText);
    QCOMPARE(platform::encodeFileName(firstText), first);
    QCOMPARE(md5Digest(firstText),
             QString::fromLatin1(QCryptographicHash::hash(first, QCryptographicHash::Md5).toHex()));
    QVERIFY(md5Digest(firstText) != md5Digest(secondText));
}

void TestPhotostreamEntity::equality()
{
    // With pathhash set on all three, separately created entities for one path compare equal, a
    // different path does not, and comparing with null is false.
    const auto a = PSPhotostreamEntity::withPath(QStringLiteral("/p/a.jpg"));
    const auto b = PSPhotostreamEntity::withPath(QStringLiteral("/p/a.jpg"));
    const auto c = PSPhotostreamEntity::withPath(QStringLiteral("/p/c.jpg"));
    for (const auto &photo : {a, b, c})
        photo->setPathhash(md5Digest(photo->path()));
    QVERIFY(a->isEqualTo(b.get()));
    QVERIFY(!a->isEqualTo(c.get()));
    QVERIFY(!a->isEqualTo(nullptr));
}

void TestPhotostreamEntity::metadataInjection()
{
    const auto photo = PSPhotostreamEntity::withPath(QStringLiteral("/p/a.jpg"));
    // The first date string fills timestamp and the second timestampOriginal, both read as local
    // time, followed by make, model, latitude and longitude.
    photo->injectPropertiesFromEXIFDictionary(
        PhotoMetadata{QStringLiteral("2015:06:01 12:30:05"), QStringLiteral("2015:05:31 08:00:00"),
                      QStringLiteral("Canon"), QStringLiteral("EOS"), 48.5, 2.25});
    QCOMPARE(photo->timestamp(), QDateTime(QDate(2015, 6, 1), QTime(12, 30, 5), Qt::LocalTime));
    QCOMPARE(photo->timestampOriginal(), QDateTime(QDate(2015, 5, 31), QTime(8, 0), Qt::LocalTime));
    QCOMPARE(photo->make(), QStringLiteral("Canon"));
    QCOMPARE(photo->model(), QStringLiteral("EOS"));
    QCOMPARE(photo->latitude(), std::optional<double>(48.5));
    QCOMPARE(photo->longitude(), std::optional<double>(2.25));

    photo->injectPropertiesFromEXIFDictionary(std::nullopt); // no dictionary: nothing changes
    QCOMPARE(photo->make(), QStringLiteral("Canon"));

    photo->injectPropertiesFromEXIFDictionary(
        PhotoMetadata{}); // every absent value empties its property
    QVERIFY(!photo->timestamp().isValid());
    QVERIFY(!photo->timestampOriginal().isValid());
    // isNull rather than isEmpty: an absent make must leave a null QString, not an empty one.
    QVERIFY(photo->make().isNull());
    QVERIFY(!photo->latitude());
}

void TestPhotostreamEntity::exifDates_data()
{
    // parseExifDate accepts only the YYYY:MM:DD HH:MM:SS form with ASCII digits, and trailing
    // blanks are tolerated. Any other shape, out-of-range field, all-zero value, empty or overlong
    // text yields an invalid QDateTime.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("date");
    const QDateTime noon(QDate(2015, 6, 1), QTime(12, 30, 5), Qt::LocalTime);
    QTest::newRow("camera date") << "2015:06:01 12:30:05" << noon;
    QTest::newRow("padded with blanks") << "2015:06:01 12:30:05   " << noon;
    QTest::newRow("all zeros") << "0000:00:00 00:00:00" << QDateTime();
    QTest::newRow("month 13") << "2015:13:01 12:30:05" << QDateTime();
    QTest::newRow("hour 25") << "2015:06:01 25:30:05" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
    QTest::newRow("blanks only") << "                   " << QDateTime();
    QTest::newRow("dashes") << "2015-06-01 12:30:05" << QDateTime();
    // A very long run of digits must be rejected, not parsed into some date.
    QTest::newRow("huge") << QString(60000, QLatin1Char('9')) << QDateTime();
    // Fullwidth digits are digits to Unicode but not to the EXIF form, so they must be rejected.
    QTest::newRow("non-ASCII digits")
        << QString::fromUtf8("２０１５:06:01 12:30:05") << QDateTime();
    QTest::newRow("Latin-1 bytes")
        << QString::fromLatin1("2015:06:01 12:30:\xb5\xb5") << QDateTime();
}

void TestPhotostreamEntity::exifDates()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, date);
    QCOMPARE(parseExifDate(text), date);
}

void TestPhotostreamEntity::metadataFromRealFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("IMG_0001.JPG"));
    // PhotoFactory writes a real 64x48 JPEG carrying these tags, so ExifReader::read and injection
    // are exercised together.
    PhotoFactory::Exif exif;
    exif.dateTimeDigitized = QStringLiteral("2015:06:01 12:30:05");
    exif.dateTimeOriginal = QStringLiteral("2015:06:01 12:30:04");
    exif.make = QStringLiteral("Glimmer");
    exif.model = QStringLiteral("One");
    // GPS values are three rationals (degrees, minutes, seconds): 48/1 + (30/1)/60 + 0 gives 48.5.
    exif.latitude = std::array<std::pair<int, int>, 3>{{{48, 1}, {30, 1}, {0, 1}}};
    // 3600/100 is 36 seconds, so the longitude is 2 + 15/60 + 36/3600 = 2.26.
    exif.longitude = std::array<std::pair<int, int>, 3>{{{2, 1}, {15, 1}, {3600, 100}}};
    QVERIFY(PhotoFactory::writeJpeg(path, QSize(64, 48), exif));

    const auto photo = PSPhotostreamEntity::withPath(path);
    photo->injectPropertiesFromEXIFDictionary(ExifReader::read(path));
    // The timestamp comes from dateTimeDigitized (12:30:05), not dateTimeOriginal (12:30:04).
    QCOMPARE(photo->timestamp(), QDateTime(QDate(2015, 6, 1), QTime(12, 30, 5), Qt::LocalTime));
    QCOMPARE(photo->make(), QStringLiteral("Glimmer"));
    QCOMPARE(photo->model(), QStringLiteral("One"));
    QCOMPARE(*photo->latitude(), 48.5);
    QCOMPARE(*photo->longitude(), 2.0 + 15.0 / 60 + 36.0 / 3600);

    // A zero denominator makes the coordinate unreadable, not infinite.
    exif.latitude = std::array<std::pair<int, int>, 3>{{{48, 0}, {30, 1}, {0, 1}}};
    // The same path is rewritten with a 48/0 degree value. The reader must drop only the latitude
    // and still return the longitude.
    QVERIFY(PhotoFactory::writeJpeg(path, QSize(64, 48), exif));
    const auto metadata = ExifReader::read(path);
    QVERIFY(metadata);
    QVERIFY(!metadata->latitude);
    QVERIFY(metadata->longitude);
}

void TestPhotostreamEntity::thumbnailSizes_data()
{
    QTest::addColumn<QSizeF>("image");
    QTest::addColumn<QSizeF>("thumbnail");
    // The shorter side becomes 100 and the other keeps the aspect ratio: 4000x3000 scaled by
    // 100/3000 gives 133.33 x 100.
    QTest::newRow("landscape") << QSizeF(4000, 3000) << QSizeF(400.0 / 3, 100);
    QTest::newRow("portrait") << QSizeF(3000, 4000) << QSizeF(100, 400.0 / 3);
    QTest::newRow("square") << QSizeF(500, 500) << QSizeF(100, 100);
    // A zero dimension has no thumbnail size, and the default invalid QSizeF is expected.
    QTest::newRow("empty") << QSizeF(0, 10) << QSizeF();
}

void TestPhotostreamEntity::thumbnailSizes()
{
    QFETCH(QSizeF, image);
    QFETCH(QSizeF, thumbnail);
    QCOMPARE(PhotoImageLoader::thumbnailSizeFor(image), thumbnail);
}

void TestPhotostreamEntity::thumbnailFromFile()
{
    QTemporaryDir dir;
    const QString landscape = dir.filePath(QStringLiteral("landscape.jpg"));
    const QString rotated = dir.filePath(QStringLiteral("rotated.jpg"));
    QVERIFY(PhotoFactory::writeJpeg(landscape, QSize(400, 300)));
    PhotoFactory::Exif turned;
    turned.orientation = 6; // stored landscape, shown portrait
    QVERIFY(PhotoFactory::writeJpeg(rotated, QSize(400, 300), turned));

    const auto photo = PSPhotostreamEntity::withPath(landscape);
    photo->generateThumbnail();
    // The 400x300 file scaled to height 100 gives 133.33, and the pixel thumbnail is 133 wide.
    QCOMPARE(photo->thumbnail().size(), QSize(133, 100));
    QVERIFY(photo->image().isNull()); // not kept when it was not loaded before

    const auto portrait = PSPhotostreamEntity::withPath(rotated);
    portrait->generateThumbnail();
    // Orientation 6 is applied before sizing, so the thumbnail comes out portrait, 100 x 133.
    QCOMPARE(portrait->thumbnail().size(), QSize(100, 133));

    portrait->loadImage();
    // loadImage applies the orientation too: the stored 400x300 comes back as 300x400.
    QCOMPARE(portrait->image().size(), QSize(300, 400));
    // Releasing and regenerating checks that the thumbnail can be rebuilt while the full image is
    // held, and that the held image is kept.
    portrait->releaseThumbnail();
    QVERIFY(portrait->thumbnail().isNull());
    portrait->generateThumbnail();
    QCOMPARE(portrait->thumbnail().size(), QSize(100, 133));
    QVERIFY(!portrait->image().isNull()); // loaded before, so it stays

    const auto missing = PSPhotostreamEntity::withPath(dir.filePath(QStringLiteral("missing.jpg")));
    // A missing file leaves the thumbnail null instead of failing the test run.
    missing->generateThumbnail();
    QVERIFY(missing->thumbnail().isNull());
}

void TestPhotostreamEntity::plausibleImageSizes_data()
{
    QTest::addColumn<QSize>("declared");
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<bool>("plausible");
    // The rows bound two limits of isPlausible: pixels per file byte and total pixels. Accepted
    // rows reach at most 125 pixels per byte (100 MP in 800000 bytes), while rejected ones reach
    // 5000 (10000x10000 in 20 KB) or 320000. About 200 MP passes, 900 MP is refused even at 500
    // MB, and zero pixels is refused.
    QTest::newRow("12 MP photo") << QSize(4000, 3000) << qint64(3'000'000) << true;
    QTest::newRow("small file, small image") << QSize(64, 48) << qint64(700) << true;
    QTest::newRow("48 MP photo") << QSize(8000, 6000) << qint64(12'000'000) << true;
    QTest::newRow("200 MP photo") << QSize(16320, 12240) << qint64(40'000'000) << true;
    QTest::newRow("flat black 100 MP") << QSize(11547, 8660) << qint64(800'000) << true;
    QTest::newRow("5 KB declaring 40000 x 40000") << QSize(40000, 40000) << qint64(5000) << false;
    QTest::newRow("20 KB declaring 10000 x 10000")
        << QSize(10000, 10000) << qint64(20'000) << false;
    QTest::newRow("beyond any photo") << QSize(30000, 30000) << qint64(500'000'000) << false;
    QTest::newRow("no pixels") << QSize(0, 100) << qint64(100) << false;
}

void TestPhotostreamEntity::plausibleImageSizes()
{
    QFETCH(QSize, declared);
    QFETCH(qint64, fileSize);
    QFETCH(bool, plausible);
    QCOMPARE(PhotoImageLoader::isPlausible(declared, fileSize), plausible);
}

void TestPhotostreamEntity::refusedFilesGiveNoImage()
{
    QTemporaryDir dir;
    const QString bomb = dir.filePath(QStringLiteral("bomb.jpg"));
    // jpegDeclaring writes a file whose header claims 40000x40000 in a few bytes, and both the
    // size query and load must refuse it.
    QVERIFY(PhotoFactory::writeBytes(bomb, PhotoFactory::jpegDeclaring(QSize(40000, 40000))));
    QVERIFY(!PhotoImageLoader::displaySize(bomb));
    QVERIFY(PhotoImageLoader::load(bomb).isNull());

    const QString pipe = dir.filePath(QStringLiteral("pipe.jpg"));
    // A FIFO named like a JPEG: with no writer attached, both load and ExifReader::read must give
    // nothing.
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    QVERIFY(
        PhotoImageLoader::load(pipe).isNull()); // returns at once instead of waiting for a writer
    QVERIFY(!ExifReader::read(pipe));
    // A directory path is not an image either.
    QVERIFY(PhotoImageLoader::load(dir.path()).isNull());

    const QString garbage = dir.filePath(QStringLiteral("garbage.jpg"));
    // A JPEG-like prefix followed by plain text. load must fail, and the reader may return
    // metadata but never a digitized date.
    QVERIFY(PhotoFactory::writeBytes(garbage,
                                     QByteArray("\xff\xd8\xff\xe1 this is not really a JPEG")));
    QVERIFY(PhotoImageLoader::load(garbage).isNull());
    QVERIFY(!ExifReader::read(garbage) || !ExifReader::read(garbage)->dateTimeDigitized);
}

void TestPhotostreamEntity::newestFirst()
{
    QList<PSPhotostreamEntity::Pointer> photos;
    // Days are inserted out of order (1, 3, 2), plus one undated photo. compare must put the
    // newest first and the invalid timestamp last.
    for (int day : {1, 3, 2}) {
        auto photo = PSPhotostreamEntity::withPath(QStringLiteral("/p/%1.jpg").arg(day));
        photo->setTimestamp(QDateTime(QDate(2015, 5, day), QTime(12, 0), Qt::LocalTime));
        photos << photo;
    }
    photos << PSPhotostreamEntity::withPath(QStringLiteral("/p/undated.jpg"));
    std::sort(photos.begin(), photos.end(),
              [](const auto &a, const auto &b) { return a->compare(*b) < 0; });
    QStringList order;
    for (const auto &photo : photos)
        order << QFileInfo(photo->path()).baseName();
    QCOMPARE(order, (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"),
                                 QStringLiteral("undated")}));
}

void TestPhotostreamEntity::storedRecordHasNoTransientValues()
{
    // db.query lists the table's declared columns, so a transient property given a column would
    // make this comparison fail.
    TestDatabase db;
    const auto photo = PSPhotostreamEntity::withPath(QStringLiteral("/p/a.jpg"));
    photo->setPathhash(md5Digest(photo->path()));
    photo->injectPropertiesFromEXIFDictionary(PhotoMetadata{
        std::nullopt, std::nullopt, QStringLiteral("Canon"), QStringLiteral("EOS"), 1.0, 2.0});
    // Setting 250 ms checks that fractional seconds survive: the stored value reads back as
    // 12:30:05.2500, with four fraction digits.
    photo->setTimestamp(QDateTime(QDate(2015, 6, 1), QTime(12, 30, 5, 250), Qt::LocalTime));
    photo->setHidden(false);
    photo->setIsMetaEntity(true);
    photo->save();
    QCOMPARE(db.query(QStringLiteral(
                 "SELECT name || ' ' || type FROM pragma_table_info('p_s_photostream_entity')")),
             (QStringList{QStringLiteral("pk INTEGER"), QStringLiteral("path TEXT"),
                          QStringLiteral("pathhash TEXT"), QStringLiteral("timestamp REAL"),
                          QStringLiteral("import_timestamp REAL"),
                          QStringLiteral("timestamp_original REAL"), QStringLiteral("unread REAL"),
                          QStringLiteral("hidden TEXT")}));
    // hidden false is stored as 0, and unread was never set, so quote(unread) shows NULL.
    QCOMPARE(
        db.scalar(QStringLiteral(
            "SELECT timestamp || '|' || hidden || '|' || quote(unread) FROM p_s_photostream_entity")),
        QStringLiteral("2015-06-01 12:30:05.2500|0|NULL"));

    // After reopening, findByPK must return a different object rebuilt from the row. The only
    // saved row has pk 1.
    db.reopenAsNewProcess();
    const auto loaded = PSPhotostreamEntity::findByPK(1);
    QVERIFY(loaded && loaded != photo);
    QCOMPARE(loaded->timestamp(), photo->timestamp());
    // Make, model, coordinates, images and the meta flag were set before save, but they are not
    // stored, so they come back null, empty or false.
    QVERIFY(loaded->make().isNull());
    QVERIFY(loaded->model().isNull());
    QVERIFY(!loaded->latitude() && !loaded->longitude());
    QVERIFY(loaded->image().isNull() && loaded->thumbnail().isNull());
    QVERIFY(!loaded->isMetaEntity());
    QVERIFY(!loaded->hidden());
}

QTEST_MAIN(TestPhotostreamEntity)
#include "tst_photostreamentity.moc"
