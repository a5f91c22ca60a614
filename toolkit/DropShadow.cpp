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

namespace {

// The tinted shadow of a `size` rectangle, from the cache or made and cached; null when it is
// larger than the whole cache.
const QImage *tintedShadow(const QSize &size, const QColor &color, qreal radius,
                           DropShadow::Shape shape, qreal outlineWidth)
{
    const ShadowKey key{size, radius, int(shape), outlineWidth, color.rgba()};
    if (const QImage *cached = maskCache().object(key))
        return cached;
    const QImage mask = DropShadow::blurredMask(size, radius, shape, outlineWidth,
                                                DropShadow::marginForRadius(radius));
    auto image = std::make_unique<QImage>(mask.size(), QImage::Format_ARGB32_Premultiplied);
    image->fill(color);
    QPainter tint(image.get());
    tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    tint.drawImage(0, 0, mask);
    tint.end();
    const int cost = int(image->sizeInBytes());
    const QImage *tinted = image.get();
    return maskCache().insert(key, image.release(), cost) ? tinted : nullptr;
}

// Where the shadow's top left corner goes: on a whole pixel, so that the shadow is copied, where
// a fraction of a pixel would have it resampled on every paint (and a soft shadow shows no half
// pixel).
QPoint shadowOrigin(const QRectF &rect, const QPointF &offset, qreal radius)
{
    const int margin = DropShadow::marginForRadius(radius);
    const QPointF topLeft = rect.topLeft() + offset - QPointF(margin, margin);
    return {qRound(topLeft.x()), qRound(topLeft.y())};
}

} // namespace

void DropShadow::paint(QPainter &painter, const QRectF &rect, const QColor &color, qreal radius,
                       const QPointF &offset, Shape shape, qreal outlineWidth)
{
    if (rect.isEmpty() || color.alpha() == 0)
        return;
    if (const QImage *tinted =
            tintedShadow(rect.size().toSize(), color, radius, shape, outlineWidth))
        painter.drawImage(shadowOrigin(rect, offset, radius), *tinted);
}

void DropShadow::paintBehind(QPainter &painter, const QRectF &rect, const QColor &color,
                             qreal radius, const QPointF &offset, const QRectF &opaqueArea)
{
    if (rect.isEmpty() || color.alpha() == 0)
        return;
    const QImage *tinted = tintedShadow(rect.size().toSize(), color, radius, Shape::Filled, 1);
    if (!tinted)
        return;
    const QPoint origin = shadowOrigin(rect, offset, radius);
    // The pixels the opaque area covers whole, a pixel in from its edges (which antialiasing may
    // leave soft), in the shadow's own pixels. A scaled painter samples across the bands' edges:
    // it draws the shadow whole.
    const QRect inset =
        QRect(QPoint(int(std::ceil(opaqueArea.left())), int(std::ceil(opaqueArea.top()))),
              QPoint(int(std::floor(opaqueArea.right())) - 1,
                     int(std::floor(opaqueArea.bottom())) - 1))
            .adjusted(1, 1, -1, -1);
    const bool scaled = painter.deviceTransform().type() > QTransform::TxTranslate;
    const QRect covered =
        scaled || inset.isEmpty() ? QRect() : inset.translated(-origin).intersected(tinted->rect());
    if (covered.isEmpty()) {
        painter.drawImage(origin, *tinted);
        return;
    }
    // The shadow in four bands around the covered pixels: above, below, left and right.
    const QRect whole = tinted->rect();
    const QRect bands[] = {
        QRect(whole.left(), whole.top(), whole.width(), covered.top() - whole.top()),
        QRect(whole.left(), covered.bottom() + 1, whole.width(), whole.bottom() - covered.bottom()),
        QRect(whole.left(), covered.top(), covered.left() - whole.left(), covered.height()),
        QRect(covered.right() + 1, covered.top(), whole.right() - covered.right(),
              covered.height()),
    };
    for (const QRect &band : bands) {
        if (!band.isEmpty())
            painter.drawImage(origin + band.topLeft(), *tinted, band);
    }
}

} // namespace toolkit
