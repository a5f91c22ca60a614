/*
 * Checks browser::smoothlyScaled in two ways. When enlarging opaque RGB32 or premultiplied ARGB
 * images, its result is compared with an independent bilinear reference that aligns pixel centres.
 * For the other listed cases (shrinking, mixed directions, the same size, other formats) it must
 * match QImage::scaled with smooth transformation exactly. Test images are seeded noise, so
 * neighbouring pixels differ and a sample taken from the wrong place shows up as a large channel
 * error. Further checks pin the exact corner pixels, flat colours and the metadata carried over
 * from the source.
 */
#include "browser/thumbnails/SmoothScaling.h"

#include <QImage>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>

using browser::smoothlyScaled;

namespace {

// Pixels of every colour next to each other, the hardest case for a blend; the same each run.
QImage noise(const QSize &size, QImage::Format format)
{
    // The seed depends only on the size, so each size gives the same image on every run.
    QRandomGenerator random(size.width() * 1000 + size.height());
    QImage image(size, format);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // RGB32 images are opaque, so their alpha is fixed at 255 and the colours can use the
            // full range.
            const int alpha = format == QImage::Format_RGB32 ? 255 : random.bounded(256);
            // Premultiplied colours never exceed their alpha.
            const auto channel = [&] { return random.bounded(alpha + 1); };
            image.setPixel(x, y, qRgba(channel(), channel(), channel(), alpha));
        }
    }
    return image;
}

// The exact blend of the four nearest source pixels, pixel centres lined up, at the edges the
// edge pixels'.
QImage bilinearReference(const QImage &source, const QSize &size)
{
    // Maps a destination index to a source position with pixel centres aligned, then clamps it
    // into [0, from-1]. Example: from 2, to 3: at 0 gives -0.17, clamped to 0 with weight 0; at 1
    // gives 0.5, index 0 with weight 0.5; at 2 gives 1.17, clamped to 1.
    const auto tap = [](int at, int from, int to) {
        const double position = std::clamp((at + 0.5) * from / to - 0.5, 0.0, double(from - 1));
        // Capping the first index at from-2 keeps first+1 inside the image, and the fraction
        // becomes 1 at the last pixel. With from == 1 both the index and the fraction are 0.
        const int first = std::min(int(position), std::max(0, from - 2));
        return std::pair{first, position - first};
    };
    QImage out(size, source.format());
    for (int y = 0; y < size.height(); ++y) {
        const auto [top, down] = tap(y, source.height(), size.height());
        // Clamped as well, so one-row sources read their only row twice.
        const int bottom = std::min(top + 1, source.height() - 1);
        for (int x = 0; x < size.width(); ++x) {
            const auto [left, across] = tap(x, source.width(), size.width());
            const int right = std::min(left + 1, source.width() - 1);
            QRgb pixel = 0;
            // Each of the four 8-bit fields of the 32-bit pixel, alpha included, is blended on its
            // own. For premultiplied pixels this is the correct blend.
            for (int shift = 0; shift < 32; shift += 8) {
                const auto at = [&](int px, int py) {
                    return double((source.pixel(px, py) >> shift) & 0xff);
                };
                const double upper = at(left, top) * (1 - across) + at(right, top) * across;
                const double lower = at(left, bottom) * (1 - across) + at(right, bottom) * across;
                // Rounding to the nearest value, so the reference itself is off by at most half a
                // step.
                pixel |= QRgb(std::lround(upper * (1 - down) + lower * down)) << shift;
            }
            out.setPixel(x, y, pixel);
        }
    }
    return out;
}

// Largest absolute difference of any channel over all pixels. It reads b at a's coordinates, so
// both images must be the same size.
int largestChannelDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            for (int shift = 0; shift < 32; shift += 8)
                largest = std::max(largest, std::abs(int((a.pixel(x, y) >> shift) & 0xff) -
                                                     int((b.pixel(x, y) >> shift) & 0xff)));
        }
    }
    return largest;
}

} // namespace

class TestSmoothScaling : public QObject
{
    Q_OBJECT

private slots:
    void enlargingBlendsTheNearestPixels_data();
    void enlargingBlendsTheNearestPixels();
    void enlargingKeepsCornersAndFlatColours();
    void enlargingKeepsWhatTheImageSaysOfItself();
    void anythingElseIsQtsSmoothScaling_data();
    void anythingElseIsQtsSmoothScaling();
};

void TestSmoothScaling::enlargingBlendsTheNearestPixels_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<QImage::Format>("format");
    const auto opaque = QImage::Format_RGB32;
    QTest::newRow("preview into a large cell") << QSize(160, 120) << QSize(300, 225) << opaque;
    QTest::newRow("into a large cell at twice the pixels")
        << QSize(160, 120) << QSize(1000, 750) << opaque;
    // A scale factor just above 1 puts almost every output pixel near a source pixel.
    QTest::newRow("a pixel more") << QSize(160, 120) << QSize(161, 121) << opaque;
    QTest::newRow("odd sizes") << QSize(7, 5) << QSize(33, 19) << opaque;
    QTest::newRow("taller only") << QSize(40, 30) << QSize(40, 90) << opaque;
    QTest::newRow("wider only") << QSize(40, 30) << QSize(90, 30) << opaque;
    // One-pixel, one-column and one-row sources exercise the clamping in tap along one or both
    // axes.
    QTest::newRow("one pixel") << QSize(1, 1) << QSize(4, 3) << opaque;
    QTest::newRow("one column") << QSize(1, 6) << QSize(5, 13) << opaque;
    QTest::newRow("one row") << QSize(6, 1) << QSize(13, 5) << opaque;
    // Traced in tap above: the middle output pixel is the even blend of its neighbours.
    QTest::newRow("two by two") << QSize(2, 2) << QSize(3, 3) << opaque;
    QTest::newRow("see-through") << QSize(20, 15) << QSize(53, 41)
                                 << QImage::Format_ARGB32_Premultiplied;
}

void TestSmoothScaling::enlargingBlendsTheNearestPixels()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(QImage::Format, format);
    const QImage source = noise(from, format);
    const QImage scaled = smoothlyScaled(source, to);
    // The scaled image must keep the requested size and the source's format.
    QCOMPARE(scaled.size(), to);
    QCOMPARE(scaled.format(), format);
    // Weights are kept to 8 bits, so a blend may be off by a step or two; a pixel sampled from
    // the wrong place is off by far more in noise.
    QVERIFY(largestChannelDifference(scaled, bilinearReference(source, to)) <= 2);
    // A blend of valid premultiplied pixels must stay premultiplied, with no colour above its
    // alpha.
    if (format == QImage::Format_ARGB32_Premultiplied) {
        for (int y = 0; y < to.height(); ++y) {
            for (int x = 0; x < to.width(); ++x) {
                const QRgb pixel = scaled.pixel(x, y);
                QVERIFY(std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) <= qAlpha(pixel));
            }
        }
    }
}

void TestSmoothScaling::enlargingKeepsCornersAndFlatColours()
{
    const QImage source = noise(QSize(16, 12), QImage::Format_RGB32);
    const QImage scaled = smoothlyScaled(source, QSize(37, 29));
    // The edge taps clamp to the outermost source pixel with full weight. For example, x = 36
    // gives (36.5·16/37 − 0.5) = 15.28, clamped to 15, so all four corners copy the source
    // exactly.
    QCOMPARE(scaled.pixel(0, 0), source.pixel(0, 0));
    QCOMPARE(scaled.pixel(36, 0), source.pixel(15, 0));
    QCOMPARE(scaled.pixel(0, 28), source.pixel(0, 11));
    QCOMPARE(scaled.pixel(36, 28), source.pixel(15, 11));

    QImage flat(QSize(5, 3), QImage::Format_RGB32);
    flat.fill(qRgb(201, 13, 77));
    // Any weighted mean of equal values is that value, so flat areas reveal drift caused by
    // rounding or weights that do not add up to one.
    const QImage flatScaled = smoothlyScaled(flat, QSize(23, 17));
    for (int y = 0; y < flatScaled.height(); ++y) {
        for (int x = 0; x < flatScaled.width(); ++x)
            QCOMPARE(flatScaled.pixel(x, y), qRgb(201, 13, 77));
    }
}

void TestSmoothScaling::enlargingKeepsWhatTheImageSaysOfItself()
{
    QImage source = noise(QSize(16, 12), QImage::Format_RGB32);
    source.setDevicePixelRatio(2);
    source.setDotsPerMeterX(5000);
    source.setDotsPerMeterY(4000);
    source.setText(QStringLiteral("Thumb::URI"), QStringLiteral("file:///photo.jpg"));
    const QImage scaled = smoothlyScaled(source, QSize(37, 29));
    // Qt's own smooth scaling serves as the reference for which metadata an enlarged image keeps.
    const QImage qts =
        source.scaled(QSize(37, 29), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QCOMPARE(scaled.devicePixelRatio(), qts.devicePixelRatio());
    QCOMPARE(scaled.dotsPerMeterX(), qts.dotsPerMeterX());
    QCOMPARE(scaled.dotsPerMeterY(), qts.dotsPerMeterY());
    // Text keys are checked against the source's value directly.
    QCOMPARE(scaled.text(QStringLiteral("Thumb::URI")), QStringLiteral("file:///photo.jpg"));
}

void TestSmoothScaling::anythingElseIsQtsSmoothScaling_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("smaller") << QSize(300, 225) << QSize(160, 120) << QImage::Format_RGB32;
    QTest::newRow("wider but shorter") << QSize(40, 30) << QSize(60, 20) << QImage::Format_RGB32;
    QTest::newRow("same size") << QSize(40, 30) << QSize(40, 30) << QImage::Format_RGB32;
    QTest::newRow("alpha not premultiplied")
        << QSize(20, 15) << QSize(53, 41) << QImage::Format_ARGB32;
    QTest::newRow("grey") << QSize(20, 15) << QSize(53, 41) << QImage::Format_Grayscale8;
}

void TestSmoothScaling::anythingElseIsQtsSmoothScaling()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(QImage::Format, format);
    // The noise is made premultiplied and then converted, so every format under test gets varied
    // content with alpha where the format has it.
    const QImage source = noise(from, QImage::Format_ARGB32_Premultiplied).convertToFormat(format);
    // Exact equality: for these cases the result must be exactly what Qt's smooth scaling
    // produces.
    QCOMPARE(smoothlyScaled(source, to),
             source.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QTEST_GUILESS_MAIN(TestSmoothScaling)
#include "tst_smoothscaling.moc"
