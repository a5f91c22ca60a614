#include "browser/status/BusySpinner.h"

#include <QPainter>

#include <cmath>

namespace browser {

namespace {

constexpr int spokes = 12;
constexpr int side = 28;

} // namespace

BusySpinner::BusySpinner(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_timer.setInterval(1000 / spokes); // one turn a second
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % spokes;
        update();
    });
}

void BusySpinner::startAnimation()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void BusySpinner::stopAnimation()
{
    m_timer.stop();
    update();
}

QSize BusySpinner::sizeHint() const
{
    return {side, side};
}

void BusySpinner::hideEvent(QHideEvent *event)
{
    // Nothing to see: no reason to wake up twelve times a second.
    stopAnimation();
    QWidget::hideEvent(event);
}

void BusySpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = std::min(width(), height()) / 2.0;
    painter.translate(width() / 2.0, height() / 2.0);
    QColor color = palette().color(QPalette::WindowText);
    QPen pen(color, std::max(2.0, radius / 5), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        // The spoke at the current step is brightest; those behind it fade. Stopped, all are faint.
        const int behind = (m_step - i + spokes) % spokes;
        const qreal strength = isAnimating() ? 1.0 - behind / qreal(spokes) : 0.25;
        color.setAlphaF(0.15 + 0.85 * strength);
        pen.setColor(color);
        painter.setPen(pen);
        const qreal angle = 2 * M_PI * i / spokes;
        const qreal s = std::sin(angle), c = -std::cos(angle);
        painter.drawLine(QPointF(s * radius * 0.5, c * radius * 0.5),
                         QPointF(s * (radius - pen.widthF() / 2), c * (radius - pen.widthF() / 2)));
    }
}

} // namespace browser
