/*
 * Draws synthetic landscapes for gallery tests and writes them as JPEG files with EXIF dates,
 * orientation and optional embedded previews, and also draws a dashed show-more tile. A scene
 * depends only on its index and size: the index picks one of six palettes, the height of the
 * horizon, where the sun sits and whether water is drawn. write gives each photo its own asset
 * folder, a size chosen by index, and a capture time one hour earlier than the photo before it.
 */
#include "GalleryPhotos.h"

#include "common/PhotoFactory.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <cmath>

namespace {

struct Palette
{
    QColor skyTop, skyBottom, sun, far, near, water;
};

const Palette palettes[] = {
    {{38, 92, 170}, {150, 198, 236}, {255, 244, 214}, {86, 128, 104}, {44, 84, 58}, {62, 120, 168}},
    {{250, 132, 84},
     {255, 214, 150},
     {255, 250, 226},
     {150, 92, 110},
     {74, 46, 70},
     {214, 128, 104}},
    {{18, 24, 64}, {98, 74, 140}, {250, 230, 200}, {52, 48, 96}, {24, 22, 44}, {60, 56, 110}},
    {{120, 176, 210},
     {226, 236, 240},
     {255, 255, 255},
     {170, 182, 196},
     {110, 124, 140},
     {150, 176, 196}},
    {{70, 140, 190},
     {200, 226, 214},
     {255, 248, 220},
     {140, 160, 80},
     {90, 120, 40},
     {80, 150, 150}},
    {{200, 90, 60}, {250, 190, 110}, {255, 236, 170}, {120, 80, 60}, {70, 44, 30}, {190, 110, 70}},
};

} // namespace

QImage GalleryPhotos::scene(int index, const QSize &size)
{
    // The palette repeats every six indexes, so index 7 uses the same colours as index 1.
    const Palette &p = palettes[index % int(std::size(palettes))];
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    // The horizon falls between 0.44 and 0.60 of the height; index 0 gives exactly 0.52.
    const qreal horizon = h * (0.52 + 0.08 * std::sin(index * 1.7));

    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, p.skyTop);
    sky.setColorAt(1, p.skyBottom);
    painter.fillRect(QRectF(0, 0, w, h), sky);

    // The sun's x stays between 0.2 and 0.8 of the width (index 0 gives 0.2), and its y is 0.45 of
    // the way down to the horizon.
    const QPointF sunAt(w * (0.2 + 0.6 * std::fmod(index * 0.37, 1.0)), horizon * 0.45);
    QRadialGradient glow(sunAt, h * 0.35);
    QColor halo = p.sun;
    halo.setAlpha(150);
    glow.setColorAt(0, halo);
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(QRectF(0, 0, w, horizon), glow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.sun);
    painter.drawEllipse(sunAt, h * 0.06, h * 0.06);

    // Fills a closed shape from the bottom-left corner through 65 samples to the bottom-right
    // corner; each sample's height is base minus two weighted sines, and 6.28 is about 2π, so
    // `frequency` counts waves across the width.
    auto ridge = [&](qreal base, qreal amplitude, qreal frequency, qreal phase, const QColor &c) {
        QPainterPath path;
        path.moveTo(0, h);
        for (int x = 0; x <= 64; ++x) {
            const qreal fx = w * x / 64.0;
            const qreal y =
                base -
                amplitude * (0.6 * std::sin(frequency * x / 64.0 * 6.28 + phase) +
                             0.4 * std::sin(frequency * 2.3 * x / 64.0 * 6.28 + phase * 1.9));
            path.lineTo(fx, y);
        }
        path.lineTo(w, h);
        path.closeSubpath();
        painter.setBrush(c);
        painter.drawPath(path);
    };
    ridge(horizon, h * 0.12, 1.3, index * 0.9, p.far);
    // Indexes 1, 4, 7 and so on get a water band 0.04 of the height below the horizon and a low
    // near ridge at 1.02 of the height; all other indexes get a near ridge 0.22 of the height
    // below the horizon.
    if (index % 3 == 1) {
        QLinearGradient water(0, horizon, 0, h);
        water.setColorAt(0, p.water.lighter(115));
        water.setColorAt(1, p.water.darker(140));
        painter.fillRect(QRectF(0, horizon + h * 0.04, w, h), water);
        ridge(h * 1.02, h * 0.1, 0.8, index * 0.4, p.near);
    } else {
        ridge(horizon + h * 0.22, h * 0.14, 0.9, index * 1.3, p.near);
    }
    painter.end();
    return image;
}

QStringList GalleryPhotos::write(const QString &folder, int count, bool embeddedPreviews)
{
    QDir dir(folder);
    QStringList paths;
    // Each later index is one hour earlier, so index 0 is the newest photo.
    const QDateTime first(QDate(2015, 6, 1), QTime(9, 0), Qt::LocalTime);
    for (int i = 0; i < count; ++i) {
        const bool portrait = i % 5 == 3;
        const bool sideways = i % 7 == 4; // stored landscape, shown portrait
        // Index 3 gives 600×800, index 2 gives 800×533, and index 0 gives 800×600; the portrait
        // rule is tested first, so index 18 counts as portrait.
        QSize size = portrait ? QSize(600, 800) : (i % 4 == 2 ? QSize(800, 533) : QSize(800, 600));
        PhotoFactory::Exif exif;
        exif.dateTimeDigitized = PhotoFactory::exifDate(first.addSecs(-3600 * i));
        QImage image = scene(i, size);
        if (sideways) {
            // A sideways photo is drawn upright at 600×800 and then turned a quarter turn
            // counter-clockwise to be stored at 800×600; EXIF orientation 6 tells viewers to turn
            // it back. Index 18 is both portrait and sideways, and this branch decides its image.
            image = scene(i, QSize(600, 800)).transformed(QTransform().rotate(-90));
            exif.orientation = 6;
        }
        if (embeddedPreviews)
            exif.thumbnail = PhotoFactory::jpegBytes(
                image.scaled(160, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation), {}, 80);
        // Zero-padded to four digits, so index 7 is written to "0007/IMG_0007.JPG".
        const QString asset = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        dir.mkpath(asset);
        const QString path = dir.filePath(asset + QStringLiteral("/IMG_%1.JPG").arg(asset));
        PhotoFactory::writeBytes(path, PhotoFactory::jpegBytes(image, exif, 88));
        paths << path;
    }
    return paths;
}

QImage GalleryPhotos::showMoreImage(const QSize &size)
{
    // Starts fully transparent, so only the dashed box and the dots show on the tile.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(QColor(128, 128, 128, 160), 2, Qt::DashLine));
    painter.setBrush(QColor(128, 128, 128, 30));
    painter.drawRoundedRect(box, 10, 10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(128, 128, 128, 200));
    // Three dots of radius 3.5% of the width, spaced 3.2 radii apart and centred in the box.
    const qreal r = size.width() * 0.035;
    for (int i = -1; i <= 1; ++i)
        painter.drawEllipse(box.center() + QPointF(i * r * 3.2, 0), r, r);
    return image;
}
