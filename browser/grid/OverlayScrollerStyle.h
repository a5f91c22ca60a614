#pragma once

#include <QProxyStyle>

class QAbstractScrollArea;

namespace browser {

// The grid's scroll bar: a thin rounded knob drawn over the content's right edge, with no arrows
// and no groove of its own, as the desktop's overlay scrollers look. Lying over the content, it
// never narrows the grid when it appears; drawn with one flat fill, a repaint of it costs next to
// nothing where the application style's gradients cost a millisecond a frame.
//
// Everything but scroll bars is left to the application style. `applyTo` sets it on a scroll area
// and its scroll bars: the area asks its bars whether they lie over the content, and a list view
// asks its own style, when it decides where to wrap.
class OverlayScrollerStyle final : public QProxyStyle
{
public:
    // Gives `area` and its scroll bars one such style, owned by the area.
    static void applyTo(QAbstractScrollArea *area);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                         SubControl subControl, const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;

private:
    OverlayScrollerStyle() = default;
};

} // namespace browser
