#pragma once

#include <QString>

namespace platform {

// The home folder of the user who runs the process, from the system's user database (not from
// $HOME): the entry of the login name, or of the real user id when there is no login name.
// Empty when the user database has no such entry.
QString homeDirectoryFromUserDatabase();

} // namespace platform
