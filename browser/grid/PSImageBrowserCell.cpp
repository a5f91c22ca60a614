/*
 * Lays out and paints one grid cell: the photo is fitted, keeping its proportions, inside margins
 * taken from the cell's shorter side, and a selected cell gets a frame 4 points around it.
 * Painting runs in a fixed order: the background layer, the drop shadow, the photo or a
 * placeholder, the outline, the foreground glow and, last, the selection border. The layers are
 * `PSImageBrowserCellLayer` values built by `layerForType` and drawn by `paintLayer`, which
 * recurses into sublayers. `layerForType` also turns off the shadow of a meta entity, so it must
 * run before `drawShadow`.
 */
#include "browser/grid/PSImageBrowserCell.h"

#include "toolkit/DropShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace browser {

namespace {

// The proportions assumed for a photo whose thumbnail is not there yet: most photos are 4:3.
constexpr qreal placeholderAspect = 4.0 / 3.0;

QRectF fitted(const QSizeF &size, const QRectF &box)
{
    // An empty size or box returns the box unchanged, filling it whole.
    if (size.isEmpty() || box.isEmpty())
        return box;
    // Scaled to fit and centred: a 4x3 size in a 100x100 box gives 100x75 at y offset 12.5.
    const QSizeF scaled = size.scaled(box.size(), Qt::KeepAspectRatio);
    return {box.x() + (box.width() - scaled.width()) / 2,
            box.y() + (box.height() - scaled.height()) / 2, scaled.width(), scaled.height()};
}

} // namespace

PSImageBrowserCell::PSImageBrowserCell(const QRectF &frame, const QSizeF &imageSize, State state,
                                       bool selected, bool isMetaEntity, bool hasPathhash)
    : m_frame(frame)
    , m_imageSize(imageSize)
    , m_state(state)
    , m_selected(selected)
    , m_isMetaEntity(isMetaEntity)
    , m_hasPathhash(hasPathhash)
{}

QColor PSImageBrowserCell::selectionColor()
{
    return QColor::fromRgbF(0.28627450980392155f, 0.615686274509804f, 0.8901960784313725f, 1.0f);
}

qreal PSImageBrowserCell::imageMarginForSide(qreal side)
{
    // The margin is 7% of the side, at least 7: a side of 200 gives 14, and a side of 50 gives
    // round(3.5) = 4, raised to 7.
    return std::max<qreal>(7, std::round(side * 0.07));
}

QRectF PSImageBrowserCell::unroundedImageFrame() const
{
    // A 200x150 frame takes its margin from 150: round(10.5) = 11, leaving a 178x128 box.
    const qreal margin = imageMarginForSide(std::min(m_frame.width(), m_frame.height()));
    const QRectF box = m_frame.adjusted(margin, margin, -margin, -margin);
    // Without an image size the placeholder proportion is fitted. In the 178x128 box that is about
    // 170.67x128, centred about 3.67 from the left.
    const QSizeF size = m_imageSize.isEmpty() ? QSizeF(placeholderAspect, 1) : m_imageSize;
    return fitted(size, box);
}

QSize PSImageBrowserCell::imagePixelSize(qreal side, const QSizeF &imageSize,
                                         qreal devicePixelRatio)
{
    // A throwaway square cell of the given side, in the Ready state, yields the image frame a
    // thumbnail must fill. It is scaled by the device pixel ratio and rounded to whole pixels.
    const PSImageBrowserCell cell(QRectF(0, 0, side, side), imageSize, Ready, false, false, false);
    return (cell.imageFrame().size() * devicePixelRatio).toSize();
}

QRectF PSImageBrowserCell::selectionFrame() const
{
    // The selection frame is 4 larger on every side than the unrounded image frame, so it follows
    // the photo, not the cell.
    return unroundedImageFrame().adjusted(-4, -4, 4, 4);
}

QRectF PSImageBrowserCell::roundedRectValues(const QRectF &rect)
{
    // The origin is floored and the size ceiled, through float: (2.6, 3.2, 10.1, 5.0) becomes (2,
    // 3, 11, 5).
    return {std::floor(float(rect.x())), std::floor(float(rect.y())),
            std::ceil(float(rect.width())), std::ceil(float(rect.height()))};
}

std::optional<PSImageBrowserCellLayer>
PSImageBrowserCell::layerForType(LayerType type, const Appearance &appearance)
{
    // This side effect is why `paint` asks for the background layer before drawing the shadow;
    // once cleared, the flag stays cleared for this cell.
    if (m_isMetaEntity)
        m_shouldDrawShadow = false;

    switch (type) {
    case LayerType::Selection: {
        PSImageBrowserCellLayer layer;
        layer.frame = m_frame;
        layer.borderColor = selectionColor();
        layer.borderWidth = 3;
        // The selection layer covers the whole cell frame with a 3-wide square border, and its
        // zero shadow opacity keeps `paintLayer` from drawing a shadow for it.
        layer.cornerRadius = 0;
        layer.shadowOffset = {0, 0};
        layer.shadowOpacity = 0;
        layer.shadowRadius = 1;
        layer.masksToBounds = false;
        layer.zPosition = 100;
        return layer;
    }
    case LayerType::Background: {
        PSImageBrowserCellLayer layer;
        // A selected cell's background hugs the photo through `selectionFrame`; an unselected one
        // covers the whole cell.
        layer.frame = m_selected ? selectionFrame() : m_frame;
        layer.shadowColor = Qt::black;
        layer.shadowOffset = {0, 5};
        layer.shadowOpacity = 1;
        layer.shadowRadius = 10;
        return layer;
    }
    case LayerType::Foreground: {
        const QRectF f = m_frame;
        const QRectF r = imageFrame();
        PSImageBrowserCellLayer container;
        container.frame = QRectF(0, 0, f.width(), f.height());
        // The foreground exists only for an unselected, Ready cell with a pathhash; otherwise
        // nothing is returned, although the container was already built.
        if (m_selected || m_state != Ready || !m_hasPathhash)
            return std::nullopt;
        PSImageBrowserCellLayer glow;
        glow.kind = PSImageBrowserCellLayer::Kind::Gradient;
        // The glow frame is the image frame relative to the cell origin rounded down, then rounded
        // outward. `paint` adds that same floored origin back, so the glow lands on the photo.
        glow.frame =
            roundedRectValues(QRectF(r.x() - std::floor(float(f.x())),
                                     r.y() - std::floor(float(f.y())), r.width(), r.height()));
        glow.borderWidth = 1;
        // In the light appearance the border alpha is 0, and `paintLayer` then draws neither the
        // border nor its shadow.
        glow.borderColor = (appearance.fullScreen || appearance.dark)
                               ? QColor::fromRgbF(1, 1, 1, 0.1f)
                               : QColor::fromRgbF(0, 0, 0, 0);
        glow.shadowColor = Qt::white;
        glow.shadowOffset = {0, 0};
        glow.shadowOpacity = 1;
        glow.shadowRadius = 3;
        container.sublayers.push_back(glow);
        return container;
    }
    case LayerType::Placeholder:
        return std::nullopt;
    }
    // This is reached only by a `type` outside the enumerated values.
    return std::nullopt;
}

void PSImageBrowserCell::paintLayer(QPainter &painter, const PSImageBrowserCellLayer &layer,
                                    const QPointF &origin)
{
    const QRectF frame = layer.frame.translated(origin);
    // A layer casts the shadow of what it draws: here only its border, as it has no fill.
    if (layer.borderWidth > 0 && layer.borderColor.alpha() > 0 && layer.shadowOpacity > 0) {
        QColor shadow = layer.shadowColor;
        // The shadow is scaled by the border's opacity: the dark glow gives 1 × 0.1 × 1 = 0.1
        // alpha of white.
        shadow.setAlphaF(float(shadow.alphaF() * layer.borderColor.alphaF() * layer.shadowOpacity));
        toolkit::DropShadow::paint(painter, frame, shadow, layer.shadowRadius, layer.shadowOffset,
                                   toolkit::DropShadow::Shape::Outline, layer.borderWidth);
    }
    if (layer.borderWidth > 0 && layer.borderColor.alpha() > 0) {
        // The path is inset by half the pen, so the stroke stays inside the frame; a width of 3
        // insets by 1.5.
        const qreal half = layer.borderWidth / 2;
        const QRectF inner = frame.adjusted(half, half, -half, -half);
        painter.save();
        // Antialiasing only for rounded corners, so that square borders stay crisp on whole
        // pixels.
        painter.setRenderHint(QPainter::Antialiasing, layer.cornerRadius > 0);
        painter.setPen(QPen(layer.borderColor, layer.borderWidth, Qt::SolidLine, Qt::SquareCap,
                            Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        if (layer.cornerRadius > 0)
            painter.drawRoundedRect(inner, layer.cornerRadius, layer.cornerRadius);
        else
            painter.drawRect(inner);
        painter.restore();
    }
    for (const PSImageBrowserCellLayer &sublayer : layer.sublayers)
        paintLayer(painter, sublayer, frame.topLeft());
}

void PSImageBrowserCell::drawShadow(QPainter &painter) const
{
    // Only Ready cells cast a shadow, so loading and invalid tiles sit flat.
    if (!m_shouldDrawShadow || m_state != Ready)
        return;
    // The photo lifts off the page: a soft shadow, a little below it.
    const QRectF image = imageFrame();
    const QColor color(0, 0, 0, 110);
    const QPointF offset(0, 2.5);
    // An opaque picture hides the shadow under it, which is then not drawn.
    if (!m_image.isNull() && !m_image.hasAlphaChannel())
        toolkit::DropShadow::paintBehind(painter, image, color, 7, offset, image);
    else
        toolkit::DropShadow::paint(painter, image, color, 7, offset);
}

void PSImageBrowserCell::drawImageOutline(QPainter &painter) const
{
    if (!m_shouldDrawOutline)
        return;
    painter.save();
    painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the 1-wide pen just inside the frame's edge when the frame lies
    // on whole pixels.
    painter.drawRect(imageFrame().adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

void PSImageBrowserCell::drawImage(QPainter &painter, const Appearance &appearance) const
{
    const QRectF image = imageFrame();
    const bool dark = appearance.dark || appearance.fullScreen;
    if (m_state == Ready && !m_image.isNull()) {
        // The whole image is scaled into the frame; `fitted` already matched the proportions, so
        // it is not distorted.
        painter.drawImage(image, m_image, QRectF(m_image.rect()));
        return;
    }
    // A Ready cell without an image also takes this fill; only Invalid falls through to the glyph.
    if (m_state != Invalid) {
        // Still loading: a quiet tile where the photo will be (the frame lies on whole pixels,
        // so a plain fill draws it).
        painter.fillRect(image, dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 14));
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A photo that cannot be shown: a tile with a crossed-out landscape.
    painter.setBrush(dark ? QColor(58, 58, 60) : QColor(226, 226, 228));
    painter.drawRect(image);
    const QColor ink = dark ? QColor(140, 140, 145) : QColor(150, 150, 155);
    // The glyph is scaled to the tile: for a 100x75 tile, s = 25.5, the glyph is 25.5x20.4 and
    // centred, and the pen is max(1.2, 25.5/18) ≈ 1.42.
    const qreal s = std::min(image.width(), image.height()) * 0.34;
    const QRectF glyph(image.center().x() - s / 2, image.center().y() - s * 0.4, s, s * 0.8);
    QPen pen(ink, std::max<qreal>(1.2, s / 18), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(glyph, s * 0.08, s * 0.08);
    QPainterPath hills;
    hills.moveTo(glyph.left() + s * 0.1, glyph.bottom() - s * 0.12);
    hills.lineTo(glyph.left() + s * 0.38, glyph.top() + s * 0.38);
    hills.lineTo(glyph.left() + s * 0.58, glyph.bottom() - s * 0.3);
    hills.lineTo(glyph.left() + s * 0.72, glyph.top() + s * 0.5);
    hills.lineTo(glyph.right() - s * 0.1, glyph.bottom() - s * 0.12);
    painter.drawPath(hills);
    painter.drawEllipse(QPointF(glyph.right() - s * 0.26, glyph.top() + s * 0.22), s * 0.07,
                        s * 0.07);
    // The strike runs from just beyond the glyph's bottom-left corner to just beyond its top-right
    // one, 0.08·s past each.
    painter.drawLine(QPointF(glyph.left() - s * 0.08, glyph.bottom() + s * 0.08),
                     QPointF(glyph.right() + s * 0.08, glyph.top() - s * 0.08));
    painter.restore();
}

void PSImageBrowserCell::paint(QPainter &painter, const Appearance &appearance)
{
    // The background is painted first and asked for first, which also settles the meta-entity
    // shadow flag before `drawShadow`.
    if (const auto background = layerForType(LayerType::Background, appearance))
        paintLayer(painter, *background);
    drawShadow(painter);
    drawImage(painter, appearance);
    drawImageOutline(painter);
    if (const auto foreground = layerForType(LayerType::Foreground, appearance)) {
        // The container sits at the cell's origin, rounded down as the glow's frame was.
        paintLayer(painter, *foreground,
                   QPointF(std::floor(float(m_frame.x())), std::floor(float(m_frame.y()))));
    }
    // The selection border is painted last, so it lies over the photo and the glow.
    if (m_selected) {
        if (const auto selection = layerForType(LayerType::Selection, appearance))
            paintLayer(painter, *selection);
    }
}

} // namespace browser
