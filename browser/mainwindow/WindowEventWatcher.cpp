/*
 * Filters events on both the widget and its platform window and turns them into the watcher's
 * signals: pointer moves come from the platform window, everything else from the widget. The
 * platform window is attached again whenever the widget is shown or its native window or surface
 * changes, and the old one is let go. Every event is passed on unchanged, so the window behaves as
 * if nothing watched it.
 */
#include "browser/mainwindow/WindowEventWatcher.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace browser {

WindowEventWatcher::WindowEventWatcher(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_fullScreen(window->isFullScreen())
{
    window->installEventFilter(this);
    // The widget may have no platform window yet; the Show, WinIdChange and PlatformSurface events
    // attach it later.
    watchWindowHandle();
}

WindowEventWatcher::~WindowEventWatcher()
{
    if (m_handle)
        m_handle->removeEventFilter(this);
    if (m_window)
        m_window->removeEventFilter(this);
}

void WindowEventWatcher::watchWindowHandle()
{
    QWindow *handle = m_window ? m_window->windowHandle() : nullptr;
    if (!handle || handle == m_handle)
        return;
    if (m_handle)
        m_handle->removeEventFilter(this);
    m_handle = handle;
    m_handle->installEventFilter(this);
}

bool WindowEventWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_handle) {
        if (event->type() == QEvent::MouseMove) {
            const auto *move = static_cast<QMouseEvent *>(event);
            // The position is in the platform window's coordinates.
            emit pointerMoved(move->position().toPoint());
        }
        return false;
    }
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WinIdChange:
    case QEvent::PlatformSurface:
        watchWindowHandle();
        break;
    case QEvent::WindowStateChange:
        // WindowStateChange also comes for minimising and maximising; only a change of full screen
        // against the remembered state emits.
        if (m_window->isFullScreen() != m_fullScreen) {
            m_fullScreen = m_window->isFullScreen();
            if (m_fullScreen)
                emit fullScreenEntered();
            else
                emit fullScreenExited();
        }
        break;
    case QEvent::ActivationChange:
        if (m_window->isActiveWindow())
            emit becameKey();
        else
            emit resignedKey();
        break;
    case QEvent::WindowBlocked:
        // std::exchange returns the old flag, so repeated blocks or unblocks emit only on the
        // first change.
        if (!std::exchange(m_blocked, true))
            emit sheetBegan();
        break;
    case QEvent::WindowUnblocked:
        if (std::exchange(m_blocked, false))
            emit sheetEnded();
        break;
    case QEvent::Resize:
        emit resized();
        break;
    case QEvent::Enter:
        emit pointerEntered();
        break;
    case QEvent::Leave:
        emit pointerExited();
        break;
    default:
        break;
    }
    return false;
}

} // namespace browser
