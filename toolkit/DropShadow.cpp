#include "toolkit/DropShadow.h"

#include <QCache>
#include <QHashFunctions>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace toolkit {

namespace {

// One pass of a box blur of `boxRadius` over an 8-bit alpha image, first along the rows and then
// along the columns. Three passes come close to a Gaussian blur.
void boxBlur(QImage &mask, int boxRadius)
{
    if (boxRadius <= 0)
        return;
    const int width = mask.width();
    const int height = mask.height();
    const int window = 2 * boxRadius + 1;
    std::vector<uchar> line(size_t(std::max(width, height)));
    for (int y = 0; y < height; ++y) {
        uchar *row = mask.scanLine(y);
        std::copy(row, row + width, line.begin());
        int sum = 0;
        for (int x = -boxRadius; x <= boxRadius; ++x)
            sum += (x >= 0 && x < width) ? line[size_t(x)] : 0;
        for (int x = 0; x < width; ++x) {
            row[x] = uchar(sum / window);
            const int out = x - boxRadius;
            const int in = x + boxRadius + 1;
            sum += (in < width ? line[size_t(in)] : 0) - (out >= 0 ? line[size_t(out)] : 0);
        }
    }
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y)
            line[size_t(y)] = mask.scanLine(y)[x];
        int sum = 0;
        for (int y = -boxRadius; y <= boxRadius; ++y)
            sum += (y >= 0 && y < height) ? line[size_t(y)] : 0;
        for (int y = 0; y < height; ++y) {
            mask.scanLine(y)[x] = uchar(sum / window);
            const int out = y - boxRadius;
            const int in = y + boxRadius + 1;
            sum += (in < height ? line[size_t(in)] : 0) - (out >= 0 ? line[size_t(out)] : 0);
        }
    }
}

// What a tinted shadow image depends on.
struct ShadowKey
{
    QSize size;
    qreal radius;
    int shape;
    qreal outlineWidth;
    QRgb color;

    bool operator==(const ShadowKey &other) const = default;
};

size_t qHash(const ShadowKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.size.width(), key.size.height(), key.radius, key.shape,
                      key.outlineWidth, key.color);
}

QCache<ShadowKey, QImage> &maskCache()
{
    // A few hundred kilobytes: the grid shows only a handful of distinct cell sizes at a time.
    static QCache<ShadowKey, QImage> cache(4 * 1024 * 1024);
    return cache;
}

} // namespace

int DropShadow::marginForRadius(qreal radius)
{
    return int(std::ceil(std::max<qreal>(radius, 0) * 1.5)) + 1;
}

QImage DropShadow::blurredMask(const QSize &size, qreal radius, Shape shape, qreal outlineWidth,
                               int margin)
{
    QImage mask(size + QSize(2 * margin, 2 * margin), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        const QRectF rect(margin, margin, size.width(), size.height());
        if (shape == Shape::Filled) {
            painter.fillRect(rect, Qt::black);
        } else {
            const qreal w = std::max<qreal>(outlineWidth, 0);
            QPainterPath ring;
            ring.addRect(rect);
            ring.addRect(rect.adjusted(w, w, -w, -w));
            ring.setFillRule(Qt::OddEvenFill);
            painter.fillPath(ring, Qt::black);
        }
    }
    // A Gaussian of standard deviation radius / 2, approximated by three box blurs.
    const qreal sigma = std::max<qreal>(radius, 0) / 2;
    const int boxRadius = int(std::lround(std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) - 1.0) / 2);
    const int passes = boxRadius > 0 ? 3 : 0;
    for (int pass = 0; pass < passes; ++pass)
        boxBlur(mask, std::max(boxRadius, 1));
    return mask;
}

void DropShadow::paint(QPainter &painter, const QRectF &rect, const QColor &color, qreal radius,
                       const QPointF &offset, Shape shape, qreal outlineWidth)
{
    if (rect.isEmpty() || color.alpha() == 0)
        return;
    const QSize size = rect.size().toSize();
    const int margin = marginForRadius(radius);
    const ShadowKey key{size, radius, int(shape), outlineWidth, color.rgba()};
    QImage *tinted = maskCache().object(key);
    if (!tinted) {
        const QImage mask = blurredMask(size, radius, shape, outlineWidth, margin);
        auto image = std::make_unique<QImage>(mask.size(), QImage::Format_ARGB32_Premultiplied);
        image->fill(color);
        QPainter tint(image.get());
        tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tint.drawImage(0, 0, mask);
        tint.end();
        const int cost = int(image->sizeInBytes());
        tinted = image.get();
        if (!maskCache().insert(key, image.release(), cost))
            return; // larger than the whole cache: not drawn rather than leaked
    }
    // On whole pixels: a copy of the shadow, where a fraction of a pixel would have it resampled
    // on every paint (and a soft shadow shows no half pixel).
    const QPointF topLeft = rect.topLeft() + offset - QPointF(margin, margin);
    painter.drawImage(QPoint(qRound(topLeft.x()), qRound(topLeft.y())), *tinted);
}

} // namespace toolkit
