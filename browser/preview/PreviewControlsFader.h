#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <chrono>

class QWidget;

namespace browser {

class Scheduler;

// Fades the window's controls while a photo is previewed, so that the photo stands alone:
//
// - the pointer entering the window fades them in, leaving it fades them out;
// - in full screen, every move of the pointer fades them in and, unless the pointer rests on the
//   control bar or within `keepMargin` pixels of it, fades them out again after `restDelay`;
// - while a sheet is attached to the window they never fade out (and fade in when it comes).
//
// Fading out takes the control bar and the title bar (outside full screen the title view too).
// Where the desktop would hide its own title bar in full screen, this window has only its own,
// so that one fades there as well. Nothing happens while the preview is closed. Main thread only;
// the views must outlive the fader.
class PreviewControlsFader : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds restDelay{1000};
    static constexpr int keepMargin = 20;

    struct Views
    {
        QWidget *controlBar = nullptr;
        QWidget *titleBar = nullptr;
        QWidget *titleView = nullptr;
    };

    PreviewControlsFader(const Views &views, Scheduler &scheduler, QObject *parent = nullptr);

    // Closing the preview also drops a pending fade-out: the grid keeps its title bar.
    void setPreviewShown(bool shown);
    void setFullScreen(bool fullScreen) { m_fullScreen = fullScreen; }

    // A sheet was attached to the window: the controls come back and stay until it ends.
    void windowWillBeginSheet();
    void windowDidEndSheet();
    bool sheetSession() const { return m_sheetSession; }

    void fadeInControls();
    void fadeOutControls();

    // The pointer, in the coordinates of the control bar's parent.
    void mouseEntered();
    void mouseExited();
    void mouseMoved(const QPoint &position);

    // A fade-out waits for the pointer to rest.
    bool fadeOutIsPending() const { return m_pendingFadeOut != 0; }

private:
    void invalidateFadeOutTimer();

    Views m_views;
    Scheduler &m_scheduler;
    bool m_previewShown = false;
    bool m_fullScreen = false;
    bool m_sheetSession = false;
    // The pending fade-out's number; a timer whose number is no longer this one does nothing.
    quint64 m_pendingFadeOut = 0;
    quint64 m_timers = 0;
};

} // namespace browser
