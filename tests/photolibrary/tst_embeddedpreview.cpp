/*
 * Writes small JPEG photos with chosen orientation tags and embedded previews into a fresh
 * temporary folder, then checks what ExifReader::readEmbeddedPreview accepts and what
 * PhotoImageLoader::loadDrawn draws from them. Photo and preview are painted in different
 * two-colour pairs, so sampling two pixels of a result tells whether it came from the preview or
 * from decoding the photo, and how it was turned or mirrored. Each data row that breaks the
 * preview expects no preview back, a filled error text, and a loader that falls back to the photo
 * at the same upright size.
 */
#include "common/PhotoFactory.h"

#include "photolibrary/ExifReader.h"
#include "photolibrary/PhotoImageLoader.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace photolibrary;

namespace {

// The photo is bright red on its left and bright blue on its right; its embedded preview dark
// red and dark blue, so a picture tells both where it came from and which way up it is.
const QColor photoLeft(240, 20, 20);
const QColor photoRight(20, 20, 240);
const QColor previewLeft(110, 0, 0);
const QColor previewRight(0, 0, 110);

QByteArray previewJpeg(const QSize &size)
{
    // The preview is passed default Exif fields, so it is a bare JPEG of the same two halves in
    // the darker colours.
    return PhotoFactory::jpegBytes(PhotoFactory::twoColourImage(size, previewLeft, previewRight),
                                   {});
}

// Same picture as previewJpeg but encoded as PNG, for the row whose preview bytes are not a JPEG.
QByteArray previewPng(const QSize &size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into `bytes`, which holds the whole PNG once save returns.
    buffer.open(QIODevice::WriteOnly);
    PhotoFactory::twoColourImage(size, previewLeft, previewRight).save(&buffer, "png");
    return bytes;
}

// Each channel must be within 39 of the target. Preview and photo colours differ by 130 in their
// strong channel, so a preview pixel is never taken for a photo pixel, while JPEG rounding stays
// well inside the margin.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

// Where the photo's left half ends up once its orientation is applied.
enum class LeftHalf { Left, Top, Bottom, Right };

// True when `image` shows the two halves as an upright photo of `orientation` does.
bool showsHalves(const QImage &image, LeftHalf left, const QColor &leftColour,
                 const QColor &rightColour)
{
    // Samples the middle of each half along the axis the left half moved to. For a 120 x 160
    // turned preview with LeftHalf::Top, that is (60, 40) for the left colour and (60, 120) for
    // the right.
    const int w = image.width();
    const int h = image.height();
    QPoint leftAt;
    QPoint rightAt;
    switch (left) {
    case LeftHalf::Left:
        leftAt = {w / 4, h / 2};
        rightAt = {3 * w / 4, h / 2};
        break;
    case LeftHalf::Right:
        leftAt = {3 * w / 4, h / 2};
        rightAt = {w / 4, h / 2};
        break;
    case LeftHalf::Top:
        leftAt = {w / 2, h / 4};
        rightAt = {w / 2, 3 * h / 4};
        break;
    case LeftHalf::Bottom:
        leftAt = {w / 2, 3 * h / 4};
        rightAt = {w / 2, h / 4};
        break;
    }
    return near(image.pixelColor(leftAt), leftColour) &&
           near(image.pixelColor(rightAt), rightColour);
}

} // namespace

class TestEmbeddedPreview : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cases_data();
    void cases();
    void largeEnoughFollowsWhatIsDrawn_data();
    void largeEnoughFollowsWhatIsDrawn();
    void refusedFiles();
    void metadataStillReadBesidePreview();

private:
    QString writePhoto(const QSize &size, int orientation, const std::optional<QByteArray> &thumb);

    // Replaced in init(), which QTest runs before every test function and every data row, so each
    // starts with an empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Numbers the files written into the folder so no two photos of one test share a name.
    int m_next = 0;
};

void TestEmbeddedPreview::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestEmbeddedPreview::writePhoto(const QSize &size, int orientation,
                                        const std::optional<QByteArray> &thumb)
{
    // Every photo carries the same camera make, which metadataStillReadBesidePreview reads back.
    // An unset optional is the no-preview row and is kept apart from an empty byte array.
    PhotoFactory::Exif exif;
    exif.make = QStringLiteral("Glimmer");
    exif.orientation = orientation;
    exif.thumbnail = thumb;
    const QString path = m_dir->filePath(QStringLiteral("photo%1.jpg").arg(m_next++));
    PhotoFactory::writeBytes(
        path,
        PhotoFactory::jpegBytes(PhotoFactory::twoColourImage(size, photoLeft, photoRight), exif));
    return path;
}

void TestEmbeddedPreview::cases_data()
{
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<std::optional<QByteArray>>("thumbnail");
    QTest::addColumn<QSize>("previewSize"); // displayed; empty: no preview may be used
    QTest::addColumn<LeftHalf>("left");

    // 640 x 480 is 4:3, so a matching preview is 160 x 120. The rows below shift that by a pixel
    // or more, or break its bytes, to bracket what is still accepted.
    const QSize photo(640, 480);
    QTest::newRow("no preview") << photo << 0 << std::optional<QByteArray>() << QSize()
                                << LeftHalf::Left;
    QTest::newRow("preview as cameras write it")
        << photo << 1 << std::optional(previewJpeg({160, 120})) << QSize(160, 120)
        << LeftHalf::Left;
    // 119 against the 120 that 4:3 gives is about 0.83% off and is accepted. The 118 row is about
    // 1.67% off and is refused, so the tolerance lies between the two.
    QTest::newRow("proportions off by less than 1%")
        << photo << 0 << std::optional(previewJpeg({160, 119})) << QSize(160, 119)
        << LeftHalf::Left;
    // 640 x 360 is 16:9, so a 4:3 preview no longer shows the same picture.
    QTest::newRow("wrong aspect: photo cropped, preview not rewritten")
        << QSize(640, 360) << 0 << std::optional(previewJpeg({160, 120})) << QSize()
        << LeftHalf::Left;
    QTest::newRow("wrong aspect: off by 1.7%")
        << photo << 0 << std::optional(previewJpeg({160, 118})) << QSize() << LeftHalf::Left;
    QTest::newRow("wrong aspect: square preview")
        << photo << 0 << std::optional(previewJpeg({120, 120})) << QSize() << LeftHalf::Left;
    // Orientations 5 to 8 swap width and height, so the 160 x 120 preview comes back as 120 x 160
    // with the photo's left half on top.
    QTest::newRow("rotated by the orientation tag (6, quarter turn clockwise)")
        << photo << 6 << std::optional(previewJpeg({160, 120})) << QSize(120, 160) << LeftHalf::Top;
    QTest::newRow("rotated by the orientation tag (8, quarter turn anticlockwise)")
        << photo << 8 << std::optional(previewJpeg({160, 120})) << QSize(120, 160)
        << LeftHalf::Bottom;
    // Mirroring keeps the size but swaps the halves.
    QTest::newRow("mirrored by the orientation tag (2)")
        << photo << 2 << std::optional(previewJpeg({160, 120})) << QSize(160, 120)
        << LeftHalf::Right;
    QTest::newRow("preview larger than the photo claims")
        << QSize(120, 90) << 0 << std::optional(previewJpeg({160, 120})) << QSize()
        << LeftHalf::Left;
    // Dropping the last 600 bytes leaves a preview that cannot be fully decoded.
    QTest::newRow("truncated preview bytes")
        << photo << 0 << std::optional(previewJpeg({160, 120}).chopped(600)) << QSize()
        << LeftHalf::Left;
    QTest::newRow("preview that is not a JPEG")
        << photo << 0 << std::optional(previewPng({160, 120})) << QSize() << LeftHalf::Left;
    QTest::newRow("preview of 0x0")
        << photo << 0 << std::optional(PhotoFactory::jpegDeclaring({0, 0})) << QSize()
        << LeftHalf::Left;
    QTest::newRow("preview whose data ends before its declared pixels")
        << photo << 0 << std::optional(PhotoFactory::jpegDeclaring({640, 480})) << QSize()
        << LeftHalf::Left;
    QTest::newRow("preview declaring far more pixels than its bytes hold")
        << QSize(2000, 1500) << 0 << std::optional(PhotoFactory::jpegDeclaring({2000, 1500}))
        << QSize() << LeftHalf::Left;
    QTest::newRow("empty preview")
        << photo << 0 << std::optional(QByteArray()) << QSize() << LeftHalf::Left;
}

void TestEmbeddedPreview::cases()
{
    QFETCH(QSize, photo);
    QFETCH(int, orientation);
    QFETCH(std::optional<QByteArray>, thumbnail);
    QFETCH(QSize, previewSize);
    QFETCH(LeftHalf, left);
    const QString path = writePhoto(photo, orientation, thumbnail);
    // Orientations from 5 up are the quarter turns, so 640 x 480 at orientation 6 is expected
    // upright as 480 x 640.
    const bool turned = orientation >= 5;
    const QSize upright = turned ? photo.transposed() : photo;

    QString error;
    // The callback bounds what is drawn to 100 pixels a side, which every accepted preview here
    // covers, so isLargeEnough must hold whenever a preview comes back. The image itself keeps its
    // stored size, only turned.
    const auto preview = ExifReader::readEmbeddedPreview(
        path, [](const QSize &size) { return size.scaled(100, 100, Qt::KeepAspectRatio); }, &error);
    QCOMPARE(bool(preview), !previewSize.isEmpty());
    if (preview) {
        QCOMPARE(preview->image.size(), previewSize);
        QCOMPARE(preview->photoSize, upright);
        QVERIFY(preview->isLargeEnough());
        QVERIFY(showsHalves(preview->image, left, previewLeft, previewRight));
    } else {
        // A refused preview must say why.
        QVERIFY(!error.isEmpty());
    }

    // A thumbnail of a size the preview covers: the preview when it is sound, else the photo
    // decoded; either way the right picture, upright.
    const QImage drawn = PhotoImageLoader::loadDrawn(
        path, [](const QSize &size) { return size.scaled(80, 80, Qt::KeepAspectRatio); });
    // For 640 x 480 this is 80 x 60, and 60 x 80 for the quarter turns, whichever source drew it.
    QCOMPARE(drawn.size(), upright.scaled(80, 80, Qt::KeepAspectRatio));
    if (preview)
        QVERIFY(showsHalves(drawn, left, previewLeft, previewRight));
    else
        QVERIFY(showsHalves(drawn, left, photoLeft, photoRight));
}

void TestEmbeddedPreview::largeEnoughFollowsWhatIsDrawn_data()
{
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<bool>("fromPreview");
    // A 160 x 120 preview of a 640 x 480 photo.
    QTest::newRow("smaller than the preview") << QSize(128, 96) << true;
    // Equal to the preview still counts as large enough.
    QTest::newRow("exactly the preview") << QSize(160, 120) << true;
    // Growing past the preview sends loadDrawn back to the photo, drawn at the requested size in
    // the photo's colours.
    QTest::newRow("one pixel wider than the preview") << QSize(161, 121) << false;
    // A 100-pixel cell on a screen of twice the density draws 200 device pixels.
    QTest::newRow("small cell at device pixel ratio 2") << QSize(200, 150) << false;
    QTest::newRow("the photo's own size") << QSize(640, 480) << false;
}

void TestEmbeddedPreview::largeEnoughFollowsWhatIsDrawn()
{
    QFETCH(QSize, drawn);
    QFETCH(bool, fromPreview);
    const QString path = writePhoto({640, 480}, 0, previewJpeg({160, 120}));
    // Ignores the size it is given and returns the row's size, so the row alone decides.
    const auto drawnSize = [drawn](const QSize &) { return drawn; };
    const auto preview = ExifReader::readEmbeddedPreview(path, drawnSize);
    QVERIFY(preview);
    // isLargeEnough and loadDrawn's choice of source must agree row by row.
    QCOMPARE(preview->isLargeEnough(), fromPreview);
    const QImage image = PhotoImageLoader::loadDrawn(path, drawnSize);
    QCOMPARE(image.size(), drawn);
    QVERIFY(showsHalves(image, LeftHalf::Left, fromPreview ? previewLeft : photoLeft,
                        fromPreview ? previewRight : photoRight));
}

void TestEmbeddedPreview::refusedFiles()
{
    QString error;
    // An empty size callback is enough when the file cannot be opened, and the error text is still
    // filled in.
    QVERIFY(!ExifReader::readEmbeddedPreview(m_dir->filePath(QStringLiteral("missing.jpg")), {},
                                             &error));
    QVERIFY(!error.isEmpty());
    const QString garbage = m_dir->filePath(QStringLiteral("garbage.jpg"));
    // A fifteen-byte file must be refused by the reader and must give a null image from the
    // loader.
    PhotoFactory::writeBytes(garbage, QByteArray("\xFF\xD8\xFF\xE1\x00\x10"
                                                 "Exif\x00\x00II*",
                                                 15));
    QVERIFY(!ExifReader::readEmbeddedPreview(garbage));
    QVERIFY(PhotoImageLoader::loadDrawn(garbage, [](const QSize &s) { return s; }).isNull());
    const QString png = m_dir->filePath(QStringLiteral("photo.png"));
    QVERIFY(PhotoFactory::writePng(png, {64, 48}));
    // A PNG yields no embedded preview, yet loadDrawn still decodes it to the 32 x 24 asked for.
    QVERIFY(!ExifReader::readEmbeddedPreview(png));
    QCOMPARE(PhotoImageLoader::loadDrawn(png, [](const QSize &) { return QSize(32, 24); }).size(),
             QSize(32, 24));
}

void TestEmbeddedPreview::metadataStillReadBesidePreview()
{
    // Orientation 6 and a preview are both present, and the camera make written by writePhoto must
    // still read back.
    const QString path = writePhoto({640, 480}, 6, previewJpeg({160, 120}));
    const auto metadata = ExifReader::read(path);
    QVERIFY(metadata);
    QCOMPARE(metadata->make, QStringLiteral("Glimmer"));
}

QTEST_GUILESS_MAIN(TestEmbeddedPreview)
#include "tst_embeddedpreview.moc"
