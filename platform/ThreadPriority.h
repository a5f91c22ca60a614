#pragma once

namespace platform {

// Makes the calling thread give way to the program's interface: Linux keeps a nice value per
// thread, and a higher one for a worker means painting never waits for its work while the worker
// still has every core the interface leaves idle. A failure leaves the thread as it was, with a
// warning. Any thread.
void lowerCurrentThreadPriority();
// Lower still: for work that should run only on cores nothing else wants (writing a cache), yet
// still finish in reasonable time when the machine is busy, unlike the idle scheduling class.
void lowestCurrentThreadPriority();

} // namespace platform
