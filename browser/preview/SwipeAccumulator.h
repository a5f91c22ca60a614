#pragma once

#include "browser/bus/EventCode.h"

#include <Qt>

#include <optional>

namespace browser {

// Turns a horizontal two-finger swipe over the preview into next and previous commands. The
// preview box feeds it every scroll event and acts on the outcome.
//
// A gesture starts both accumulators at 1.0, adds each update's deltas, and at its end posts when
// the ratio deltaX / deltaY lies beyond ±2.0: next when deltaX is negative, previous otherwise.
// Main thread only, like the events it reads.
class SwipeAccumulator
{
public:
    struct Outcome
    {
        // Pass the event on to normal scroll handling.
        bool passOn = false;
        // The code to post, if any.
        std::optional<EventCode> post;
    };

    bool isEnabled() const { return m_enabled; }
    // A disabled box ignores scroll events entirely.
    void setEnabled(bool enabled) { m_enabled = enabled; }

    // `swipeTrackingEnabled` is the system setting for swipe tracking from scroll events; when it
    // is off the event only goes on to normal handling.
    Outcome scrollEvent(Qt::ScrollPhase phase, float deltaX, float deltaY,
                        bool swipeTrackingEnabled);

    float deltaX() const { return m_deltaX; }
    float deltaY() const { return m_deltaY; }

private:
    bool isHorizontalSwipe() const;

    bool m_enabled = true;
    float m_deltaX = 0.0f;
    float m_deltaY = 0.0f;
};

} // namespace browser
