#pragma once

namespace platform {

// Makes the calling thread give way to the program's interface: Linux keeps a nice value per
// thread, and a higher one for a worker means painting never waits for its work while the worker
// still has every core the interface leaves idle. Its time slice is made long, so that the
// interface, waking, takes a core from it at once. A failure leaves the thread as it was, with a
// warning. Any thread.
void lowerCurrentThreadPriority();
// As above, the first time a thread calls it; later calls leave the thread as it is. For the
// tasks of a pool, each of which may land on a thread lowered already.
void lowerCurrentThreadPriorityOnce();
// Lower still, to the floor (so calling it again changes nothing): for work that should run only
// on cores nothing else wants (writing a cache), yet still finish in reasonable time when the
// machine is busy, unlike the idle scheduling class.
void lowestCurrentThreadPriority();

} // namespace platform
