#pragma once

#include "browser/bus/NotificationBasedActor.h"
#include "browser/preview/SwipeAccumulator.h"

#include <QWidget>

namespace browser {

class NotificationCenter;

// The preview's box around the image view. It draws nothing of its own, so only its content is
// seen, and turns a horizontal two-finger swipe on a touchpad into next (0) and previous (1)
// photo codes on the event bus; the scroll events then go on to normal handling. While swiping is
// off it swallows scroll events. Main thread only.
class NSSwipableBox : public QWidget
{
    Q_OBJECT
public:
    explicit NSSwipableBox(QWidget *parent = nullptr, NotificationCenter *center = nullptr);

    // The box's content, filling it. The box owns it.
    void setContentView(QWidget *content);
    QWidget *contentView() const { return m_content; }

    // Swipe detection; on after creation. (The widget's own enabled state is another matter: it
    // stops all input to the content.)
    bool isSwipeEnabled() const { return m_swipe.isEnabled(); }
    void setSwipeEnabled(bool enabled) { m_swipe.setEnabled(enabled); }
    // The desktop's setting for swiping between pages with scroll events; on unless told.
    void setSwipeTrackingFromScrollEvents(bool enabled) { m_swipeTracking = enabled; }

    float deltaX() const { return m_swipe.deltaX(); }
    float deltaY() const { return m_swipe.deltaY(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    NotificationBasedActor m_actor;
    SwipeAccumulator m_swipe;
    QWidget *m_content = nullptr;
    bool m_swipeTracking = true;
};

} // namespace browser
