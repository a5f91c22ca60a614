#include "browser/grid/OverlayScrollerStyle.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <algorithm>

namespace browser {

namespace {

constexpr int barWidth = 10;
constexpr int knobMinimumLength = 32;
// Room between the knob and the bar's edges.
constexpr int knobInset = 2;

} // namespace

OverlayScrollerStyle *OverlayScrollerStyle::applyTo(QAbstractScrollArea *area)
{
    // A widget holds its style through a guarded pointer: a bar that outlives the style in the
    // area's teardown falls back to the application style.
    auto *style = new OverlayScrollerStyle;
    style->setParent(area);
    area->setStyle(style);
    area->verticalScrollBar()->setStyle(style);
    area->horizontalScrollBar()->setStyle(style);
    return style;
}

int OverlayScrollerStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                      const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
    case PM_ScrollView_ScrollBarOverlap: // the whole bar lies over the content
        return barWidth;
    case PM_ScrollBarSliderMin:
        return knobMinimumLength;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int OverlayScrollerStyle::styleHint(StyleHint hint, const QStyleOption *option,
                                    const QWidget *widget, QStyleHintReturn *returnData) const
{
    // A click beside the knob turns a page, whatever the application style does.
    if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect OverlayScrollerStyle::subControlRect(ComplexControl control,
                                           const QStyleOptionComplex *option, SubControl subControl,
                                           const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    // The whole bar below the top margin is the groove; the knob's length shows the share of the
    // content in sight.
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect groove =
        horizontal ? bar->rect
                   : bar->rect.adjusted(0, std::min(m_topMargin, bar->rect.height()), 0, 0);
    const int length = horizontal ? groove.width() : groove.height();
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int knob = range > 0 ? int(qint64(length) * bar->pageStep / (range + bar->pageStep)) : length;
    knob = std::clamp(knob, std::min(length, knobMinimumLength), length);
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                              length - knob, bar->upsideDown);
    const auto along = [&](int from, int extent) {
        return horizontal ? QRect(groove.x() + from, groove.y(), extent, groove.height())
                          : QRect(groove.x(), groove.y() + from, groove.width(), extent);
    };
    QRect area; // none for the arrows
    switch (subControl) {
    case SC_ScrollBarGroove:
        area = groove;
        break;
    case SC_ScrollBarSlider:
        area = along(start, knob);
        break;
    case SC_ScrollBarSubPage:
        area = along(0, start);
        break;
    case SC_ScrollBarAddPage:
        area = along(start + knob, length - start - knob);
        break;
    default:
        break;
    }
    // Mirrored in a right-to-left layout, as the scroll bar expects of every style.
    return area.isValid() ? visualRect(bar->direction, bar->rect, area) : area;
}

void OverlayScrollerStyle::drawComplexControl(ComplexControl control,
                                              const QStyleOptionComplex *option, QPainter *painter,
                                              const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (bar->maximum <= bar->minimum)
        return; // nothing to scroll
    const QRect knob = subControlRect(control, bar, SC_ScrollBarSlider, widget)
                           .adjusted(knobInset, knobInset, -knobInset, -knobInset);
    if (knob.isEmpty())
        return;
    // See-through black on a light background, white on a dark one; it stands out more under
    // the pointer and while dragged.
    const bool active = (bar->activeSubControls & SC_ScrollBarSlider) &&
                        (bar->state & (State_MouseOver | State_Sunken));
    QColor color = m_isDark && m_isDark() ? Qt::white : Qt::black;
    color.setAlphaF(active ? 0.55F : 0.35F);
    const qreal radius = std::min(knob.width(), knob.height()) / 2.0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawRoundedRect(QRectF(knob), radius, radius);
    painter->restore();
}

} // namespace browser
