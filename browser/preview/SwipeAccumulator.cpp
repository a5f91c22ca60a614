#include "browser/preview/SwipeAccumulator.h"

#include <cmath>

namespace browser {

SwipeAccumulator::Outcome SwipeAccumulator::scrollEvent(Qt::ScrollPhase phase, float deltaX,
                                                        float deltaY, bool swipeTrackingEnabled)
{
    Outcome outcome;
    if (!m_enabled)
        return outcome;
    outcome.passOn = true;
    if (!swipeTrackingEnabled)
        return outcome;

    switch (phase) {
    case Qt::ScrollBegin:
        m_deltaX = 1.0f;
        m_deltaY = 1.0f;
        break;
    case Qt::ScrollUpdate:
        m_deltaX += deltaX;
        m_deltaY += deltaY;
        break;
    case Qt::ScrollEnd:
        if (isHorizontalSwipe())
            outcome.post = m_deltaX < 0.0f ? ShowNextPhoto : ShowPreviousPhoto;
        break;
    default:
        break;
    }
    return outcome;
}

bool SwipeAccumulator::isHorizontalSwipe() const
{
    // The ratio deltaX / deltaY beyond ±2.0. With no vertical movement the ratio is infinite,
    // so any horizontal movement counts; with none at all (or a NaN delta) nothing does. Dividing
    // only by a non-zero deltaY keeps the arithmetic defined.
    if (m_deltaY == 0.0f)
        return m_deltaX != 0.0f && !std::isnan(m_deltaX);
    const float ratio = m_deltaX / m_deltaY;
    return ratio > 2.0f || ratio < -2.0f;
}

} // namespace browser
