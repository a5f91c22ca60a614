#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <vector>

namespace browser {

// One drawing layer of a grid cell, described by its properties the way a compositing layer
// would hold them; the cell paints it. A layer draws its border (inside its frame) and casts a
// shadow of what it draws; it has no fill of its own. Frames of sublayers are relative to their
// parent's origin. Plain value type.
struct PSImageBrowserCellLayer
{
    enum class Kind { Plain, Gradient };

    Kind kind = Kind::Plain;
    QRectF frame;
    QColor borderColor = Qt::transparent;
    qreal borderWidth = 0;
    qreal cornerRadius = 0;
    QColor shadowColor = Qt::black;
    // y grows downwards, as everywhere in this view.
    QPointF shadowOffset{0, -3};
    qreal shadowOpacity = 0;
    qreal shadowRadius = 3;
    bool masksToBounds = false;
    qreal zPosition = 0;
    std::vector<PSImageBrowserCellLayer> sublayers;
};

} // namespace browser
