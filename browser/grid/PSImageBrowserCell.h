#pragma once

#include "browser/grid/PSImageBrowserCellLayer.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QPainter;

namespace browser {

// One cell of the image grid: where its photo sits and how it is drawn. The grid builds a cell
// for every item it paints, from the item's frame, its thumbnail and its state.
//
// Geometry: the cell's frame F is a square; the photo is fitted, proportions kept, into F inset by
// a margin, and `imageFrame` is that rectangle rounded out to whole pixels. `selectionFrame` is the
// unrounded photo rectangle grown by 4 on every side.
//
// Drawing, bottom to top: the background layer, the photo's own shadow (unless
// `shouldDrawShadow` is off, as it is for the meta entry), the photo or a placeholder, the
// foreground layer (a hairline with a soft white glow around a finished thumbnail, visible in the
// dark look and in full screen only), and the selection layer (a 3-pixel blue frame along F).
//
// Main thread only (painting).
class PSImageBrowserCell
{
public:
    // The load state of the cell's thumbnail.
    enum State {
        NoImage = 0, // still loading
        Invalid = 1, // the file cannot be decoded: a placeholder is drawn
        Ready = 2,
    };
    enum class LayerType { Selection, Background, Foreground, Placeholder };

    struct Appearance
    {
        // The main window shows the dark look (the vibrant dark appearance).
        bool dark = false;
        bool fullScreen = false;
    };

    PSImageBrowserCell() = default;
    // `imageSize` gives the photo's proportions (empty while unknown); the image drawn is set
    // apart, once the image frame is known.
    PSImageBrowserCell(const QRectF &frame, const QSizeF &imageSize, State state, bool selected,
                       bool isMetaEntity, bool hasPathhash);

    // The photo, already scaled to `imageFrame` (in device pixels): drawn pixel for pixel.
    void setImage(const QImage &image) { m_image = image; }

    // The selection colour: (73, 157, 227).
    static QColor selectionColor();
    // The room between the cell frame and the photo for a cell of `side` pixels.
    static qreal imageMarginForSide(qreal side);

    QRectF frame() const { return m_frame; }
    State state() const { return m_state; }
    bool isSelected() const { return m_selected; }
    bool shouldDrawOutline() const { return m_shouldDrawOutline; }
    void setShouldDrawOutline(bool draw) { m_shouldDrawOutline = draw; }
    bool shouldDrawShadow() const { return m_shouldDrawShadow; }
    void setShouldDrawShadow(bool draw) { m_shouldDrawShadow = draw; }

    // The photo's rectangle before rounding.
    QRectF unroundedImageFrame() const;
    QRectF imageFrame() const { return roundedRectValues(unroundedImageFrame()); }
    // The device pixels of `imageFrame` in a square cell of `side` for an image of `imageSize`.
    static QSize imagePixelSize(qreal side, const QSizeF &imageSize, qreal devicePixelRatio);
    QRectF selectionFrame() const;
    // Origin rounded down and size rounded up to whole pixels, each in single precision.
    static QRectF roundedRectValues(const QRectF &rect);

    // The layer of `type`, or none. Turns `shouldDrawShadow` off first for the meta entry.
    std::optional<PSImageBrowserCellLayer> layerForType(LayerType type,
                                                        const Appearance &appearance);

    // Paints the whole cell.
    void paint(QPainter &painter, const Appearance &appearance);
    // Paints one layer whose parent's origin is at `origin`.
    static void paintLayer(QPainter &painter, const PSImageBrowserCellLayer &layer,
                           const QPointF &origin = {});

private:
    void drawShadow(QPainter &painter) const;
    void drawImageOutline(QPainter &painter) const;
    void drawImage(QPainter &painter, const Appearance &appearance) const;

    QRectF m_frame;
    QSizeF m_imageSize;
    QImage m_image;
    State m_state = NoImage;
    bool m_selected = false;
    bool m_isMetaEntity = false;
    bool m_hasPathhash = false;
    bool m_shouldDrawOutline = false;
    bool m_shouldDrawShadow = true;
};

} // namespace browser
