#pragma once

#include <QPointer>

#include <chrono>
#include <functional>

class QWidget;

namespace browser {

// Fades a widget (and its children) to a transparency. While the widget is not fully opaque an
// opacity effect draws it; once it is back at full opacity the effect goes away again, so a fully
// shown widget (the previewed photo among them) paints at its normal speed. A new fade of the
// same widget replaces a running one and starts from where that one stood. Main thread only.
class OpacityAnimator
{
public:
    static constexpr std::chrono::milliseconds defaultDuration{250};

    // Animates `widget` to `opacity` (0 to 1); `finished` runs once it gets there, unless another
    // fade of the widget replaced this one first.
    static void animate(QWidget *widget, qreal opacity,
                        std::chrono::milliseconds duration = defaultDuration,
                        std::function<void()> finished = {});
    // Sets the opacity at once.
    static void set(QWidget *widget, qreal opacity);
    // The opacity the widget has or is being animated to.
    static qreal targetOpacity(const QWidget *widget);
};

} // namespace browser
