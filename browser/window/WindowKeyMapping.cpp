/*
 * Maps four Qt keys to event-bus codes in one switch; any other key gives nothing and takes its
 * normal way.
 */
#include "browser/window/WindowKeyMapping.h"

#include <Qt>

namespace browser {

std::optional<EventCode> WindowKeyMapping::eventForKey(int key, bool isFullScreen,
                                                       bool escLeavesFullscreen)
{
    switch (key) {
    case Qt::Key_Return:
        return OpenPreview;
    case Qt::Key_Escape:
        // Nothing here means the window leaves full screen itself; in every other case Escape
        // closes the preview.
        if (isFullScreen && escLeavesFullscreen)
            return std::nullopt;
        return ClosePreview;
    case Qt::Key_Left:
        return ShowPreviousPhoto;
    case Qt::Key_Right:
        return ShowNextPhoto;
    default:
        return std::nullopt;
    }
}

} // namespace browser
