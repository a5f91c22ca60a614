#pragma once

#include <QPoint>
#include <QtGlobal>

namespace browser {

class PSImageBrowserView;

// Hears what the user does in the image grid. Every operation is optional: the defaults do
// nothing. Called on the main thread, from the grid's event handling.
class PSImageBrowserDelegate
{
public:
    virtual ~PSImageBrowserDelegate() = default;

    // A cell was double-clicked (or activated with the keyboard).
    virtual void cellWasDoubleClickedAtIndex(PSImageBrowserView *view, quint64 index)
    {
        Q_UNUSED(view);
        Q_UNUSED(index);
    }
    // A cell was right-clicked; `globalPosition` is where a context menu belongs. The grid's
    // selection is left as it was, so the delegate can tell whether the cell is part of it.
    virtual void cellWasRightClickedAtIndex(PSImageBrowserView *view, quint64 index,
                                            const QPoint &globalPosition)
    {
        Q_UNUSED(view);
        Q_UNUSED(index);
        Q_UNUSED(globalPosition);
    }
    virtual void imageBrowserSelectionDidChange(PSImageBrowserView *view) { Q_UNUSED(view); }
};

} // namespace browser
