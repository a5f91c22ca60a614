#pragma once

namespace platform {

// True on the thread that runs the program's event loop (or, before there is one, the process's
// first thread).
bool isMainThread();

} // namespace platform
