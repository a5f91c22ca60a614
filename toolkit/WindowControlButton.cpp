/*
 * Paints a round window button sized to its diameter, with a hover flag set by enter and leave
 * events. The fill and symbol take the palette's window-text colour with more alpha when hovered
 * or pressed, except the hovered close button, which paints red with a white symbol.
 */
#include "toolkit/WindowControlButton.h"

#include <QPainter>
#include <QPainterPath>

namespace toolkit {

WindowControlButton::WindowControlButton(Kind kind, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    // Takes no keyboard focus, so clicking a button leaves focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    resize(sizeHint());
    switch (kind) {
    case Kind::Close:
        setAccessibleName(tr("Close"));
        break;
    case Kind::Minimise:
        setAccessibleName(tr("Minimise"));
        break;
    case Kind::Zoom:
        setAccessibleName(tr("Zoom"));
        break;
    }
}

QSize WindowControlButton::sizeHint() const
{
    return {diameter(), diameter()};
}

void WindowControlButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void WindowControlButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void WindowControlButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the antialiased edge stays inside the widget.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor text = palette().color(QPalette::WindowText);
    QColor fill = text;
    // Pressed wins over hovered: the fill alpha is 0.30 pressed, 0.20 hovered, else 0.10.
    fill.setAlphaF(isDown() ? 0.30f : m_hovered ? 0.20f : 0.10f);
    QColor glyph = text;
    glyph.setAlphaF(m_hovered ? 0.9f : 0.55f);
    if (m_kind == Kind::Close && m_hovered) {
        fill = isDown() ? QColor(190, 48, 42) : QColor(224, 72, 64);
        glyph = Qt::white;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);

    const QPointF c = circle.center();
    // The symbol's half-size: a 14 px button gives a 13 px circle and r of about 2.9 px.
    const qreal r = circle.width() * 0.22;
    QPen pen(glyph, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (m_kind) {
    case Kind::Close:
        painter.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
        painter.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
        break;
    case Kind::Minimise:
        // The minimise bar reaches 1.2 r on each side of the centre.
        painter.drawLine(c + QPointF(-r * 1.2, 0), c + QPointF(r * 1.2, 0));
        break;
    case Kind::Zoom: {
        // Two corner triangles pointing outwards: the window grows.
        QPainterPath path;
        // Each corner is an open L of two strokes; the second moveTo keeps the two corners
        // unjoined.
        path.moveTo(c + QPointF(-r * 1.1, r * 0.2));
        path.lineTo(c + QPointF(-r * 1.1, -r * 1.1));
        path.lineTo(c + QPointF(r * 0.2, -r * 1.1));
        path.moveTo(c + QPointF(r * 1.1, -r * 0.2));
        path.lineTo(c + QPointF(r * 1.1, r * 1.1));
        path.lineTo(c + QPointF(-r * 0.2, r * 1.1));
        painter.drawPath(path);
        break;
    }
    }
}

} // namespace toolkit
