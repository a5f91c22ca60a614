/*
 * Hosts one owned content widget kept at the box's full size, and feeds touchpad scroll deltas to
 * a SwipeAccumulator. It posts any code the accumulator returns through the actor, then passes the
 * event on or swallows it as the outcome says.
 */
#include "browser/preview/NSSwipableBox.h"

#include <QWheelEvent>

namespace browser {

NSSwipableBox::NSSwipableBox(QWidget *parent, NotificationCenter *center)
    : QWidget(parent)
    , m_actor(center)
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    m_swipe.setEnabled(true);
}

void NSSwipableBox::setContentView(QWidget *content)
{
    if (content == m_content)
        return;
    // The old content is deleted later rather than at once, so it is not destroyed while it may
    // still be in the call stack.
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (m_content) {
        m_content->setParent(this);
        m_content->setGeometry(rect());
        m_content->show();
    }
}

void NSSwipableBox::paintEvent(QPaintEvent *)
{
    // Nothing: neither a box nor a fill; the content is all there is to see.
}

void NSSwipableBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
}

void NSSwipableBox::wheelEvent(QWheelEvent *event)
{
    // Without pixel deltas, angle deltas in eighths of a degree are divided by 8. For example, one
    // 120-unit wheel notch counts as 15.
    const QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 8.0
                                                       : QPointF(event->pixelDelta());
    const SwipeAccumulator::Outcome outcome =
        m_swipe.scrollEvent(event->phase(), float(delta.x()), float(delta.y()), m_swipeTracking);
    if (outcome.post)
        m_actor.post(*outcome.post);
    if (outcome.passOn)
        event->ignore(); // on to normal scroll handling
    else
        event->accept();
}

} // namespace browser
