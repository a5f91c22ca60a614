/*
 * Fades the preview's controls according to three flags: preview shown, full screen and sheet
 * session. Entering and exiting fade in or out at once. In full screen, each move fades in and
 * arms a numbered fade-out through the scheduler, which only the newest number may carry out; a
 * later move, a sheet or closing the preview voids it.
 */
#include "browser/preview/PreviewControlsFader.h"

#include "browser/bus/Scheduler.h"
#include "browser/preview/OpacityAnimator.h"

#include <QWidget>

namespace browser {

PreviewControlsFader::PreviewControlsFader(const Views &views, Scheduler &scheduler,
                                           QObject *parent)
    : QObject(parent)
    , m_views(views)
    , m_scheduler(scheduler)
{}

void PreviewControlsFader::setPreviewShown(bool shown)
{
    m_previewShown = shown;
    if (!shown)
        invalidateFadeOutTimer();
}

void PreviewControlsFader::windowWillBeginSheet()
{
    m_sheetSession = true;
    invalidateFadeOutTimer();
    fadeInControls();
}

void PreviewControlsFader::windowDidEndSheet()
{
    // Ending the sheet only lifts the block; the controls stay in until the next exit or armed
    // fade-out.
    m_sheetSession = false;
}

void PreviewControlsFader::fadeInControls()
{
    for (QWidget *view : {m_views.titleBar, m_views.titleView, m_views.controlBar})
        OpacityAnimator::animate(view, 1.0);
}

void PreviewControlsFader::fadeOutControls()
{
    if (m_sheetSession)
        return;
    // The title bar goes in full screen too: no desktop title bar stands in for it there.
    OpacityAnimator::animate(m_views.titleBar, 0.0);
    if (!m_fullScreen)
        OpacityAnimator::animate(m_views.titleView, 0.0);
    OpacityAnimator::animate(m_views.controlBar, 0.0);
}

void PreviewControlsFader::mouseEntered()
{
    if (m_previewShown)
        fadeInControls();
}

void PreviewControlsFader::mouseExited()
{
    if (m_previewShown)
        fadeOutControls();
}

void PreviewControlsFader::mouseMoved(const QPoint &position)
{
    if (!m_fullScreen || !m_previewShown)
        return;
    invalidateFadeOutTimer();
    fadeInControls();
    // The bar grown by keepMargin on every side: a bar at 100,500 sized 400x40 keeps x 80 to 519,
    // y 480 to 559. Without a bar the rect is empty and contains no point.
    const QRect keep = m_views.controlBar ? m_views.controlBar->geometry().adjusted(
                                                -keepMargin, -keepMargin, keepMargin, keepMargin)
                                          : QRect();
    if (keep.contains(position))
        return;
    // Numbers start at 1, so 0 always means none pending; after moves arming 1 then 2, timer 1
    // finds 2 and does nothing.
    const quint64 timer = ++m_timers;
    m_pendingFadeOut = timer;
    m_scheduler.schedule(restDelay, this, [this, timer] {
        if (m_pendingFadeOut != timer)
            return;
        m_pendingFadeOut = 0;
        fadeOutControls();
    });
}

void PreviewControlsFader::invalidateFadeOutTimer()
{
    m_pendingFadeOut = 0;
}

} // namespace browser
