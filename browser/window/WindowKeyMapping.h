#pragma once

#include "browser/bus/EventCode.h"

#include <optional>

namespace browser {

// How the main window turns a key press into an event-bus command before its normal key handling:
// Return opens the preview, Left and Right step through the photos, Escape closes the preview. In
// full screen, Escape leaves full screen instead when the window lets it (`escLeavesFullscreen`).
// Pure; callable from any thread.
class WindowKeyMapping
{
public:
    // The code to post for the Qt key `key`, or nothing when the key goes on to normal handling.
    static std::optional<EventCode> eventForKey(int key, bool isFullScreen,
                                                bool escLeavesFullscreen);
};

} // namespace browser
