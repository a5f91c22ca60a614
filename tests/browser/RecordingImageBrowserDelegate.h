/*
 * A test double for the grid's delegate that appends one line per call to log and ignores the view
 * pointer.
 */
#pragma once

#include "browser/grid/PSImageBrowserDelegate.h"

#include <QStringList>

// Logs every delegate call as "double <i>", "right <i>" or "selection".
class RecordingImageBrowserDelegate : public browser::PSImageBrowserDelegate
{
public:
    QStringList log;
    std::function<void()> onRightClick;

    void cellWasDoubleClickedAtIndex(browser::PSImageBrowserView *, quint64 index) override
    {
        log << QStringLiteral("double %1").arg(index);
    }
    void cellWasRightClickedAtIndex(browser::PSImageBrowserView *, quint64 index,
                                    const QPoint &) override
    {
        log << QStringLiteral("right %1").arg(index);
        // onRightClick runs after the line is logged, so a hook that reads log already sees "right
        // <i>". When it is empty it is skipped.
        if (onRightClick)
            onRightClick();
    }
    void imageBrowserSelectionDidChange(browser::PSImageBrowserView *) override
    {
        log << QStringLiteral("selection");
    }
};
