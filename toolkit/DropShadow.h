#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace toolkit {

// Soft shadows of rectangles, as a layer with a shadow casts them: the shape's alpha, blurred by
// a radius, tinted with the shadow colour and moved by an offset. The blurred masks are cached
// by size, radius and shape, so drawing the same shadow again costs one image blit.
//
// Main thread only (the cache is not guarded).
class DropShadow
{
public:
    enum class Shape {
        Filled,  // the whole rectangle casts the shadow
        Outline, // only a border of `outlineWidth` inside the rectangle casts it
    };

    // Paints the shadow that `rect` (in the painter's coordinates) casts. `alpha` scales the shadow
    // colour's own alpha (the shape's opacity times the shadow opacity).
    static void paint(QPainter &painter, const QRectF &rect, const QColor &color, qreal radius,
                      const QPointF &offset, Shape shape = Shape::Filled, qreal outlineWidth = 1.0);
    // The shadow of a filled `rect` without the part that `opaqueArea`, painted over it next,
    // covers: most of a picture's shadow lies under the picture, and blending it costs more
    // than anything else in a grid of pictures.
    static void paintBehind(QPainter &painter, const QRectF &rect, const QColor &color,
                            qreal radius, const QPointF &offset, const QRectF &opaqueArea);

    // The blurred alpha mask of a `size` rectangle, with `margin` pixels of room on every side for
    // the blur to spread into. Exposed for tests.
    static QImage blurredMask(const QSize &size, qreal radius, Shape shape, qreal outlineWidth,
                              int margin);

    // The room a blur of `radius` needs on each side.
    static int marginForRadius(qreal radius);
};

} // namespace toolkit
