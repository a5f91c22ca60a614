#pragma once

#include <QString>

namespace platform {

// The per-user base folders of the XDG rules. A relative path in one of their variables is
// invalid and ignored, as if the variable were unset.
class XdgDirectories
{
public:
    // $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
    static QString dataHome();

    // Removes relative paths from the XDG variables of this process (whole values of the *_HOME
    // variables, single entries of the *_DIRS lists), so that Qt, GIO and child processes all
    // ignore them alike. Call it first thing in main, before any other thread runs.
    static void ignoreRelativePaths();
};

} // namespace platform
