#pragma once

#include <QProxyStyle>

#include <algorithm>
#include <functional>

class QAbstractScrollArea;

namespace browser {

// The grid's scroll bar: a thin rounded knob drawn over the content's right edge, with no arrows
// and no groove of its own, as the desktop's overlay scrollers look. Lying over the content, it
// never narrows the grid when it appears. Drawing it is one small fill, where the application
// style's gradients cost a millisecond on every paint; being see-through, a repaint of the bar
// also repaints the cells under its strip, which takes the clicks made on it.
//
// Everything else is drawn by the application style (a copy of it, made by name). `applyTo` sets
// this style on a scroll area and its scroll bars: the area asks its bars whether they lie over
// the content, and a list view asks its own style when it decides where to wrap.
class OverlayScrollerStyle final : public QProxyStyle
{
public:
    // Gives `area` and its scroll bars one such style, owned by the area, and returns it.
    static OverlayScrollerStyle *applyTo(QAbstractScrollArea *area);

    // Room at the top of a vertical bar that the knob never enters: the part of the content
    // under a title bar drawn over it.
    void setTopMargin(int pixels) { m_topMargin = std::max(0, pixels); }
    // Tells whether the content under the bar is dark, asked at each paint: a dark background
    // takes a light knob, a light one a dark knob. Light when not told.
    void setDarkBackground(std::function<bool()> isDark) { m_isDark = std::move(isDark); }

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                         SubControl subControl, const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;

private:
    OverlayScrollerStyle() = default;

    int m_topMargin = 0;
    std::function<bool()> m_isDark;
};

} // namespace browser
