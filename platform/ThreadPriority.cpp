#include "platform/ThreadPriority.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Five steps below the interface: about a third of the processor share when both want a core.
constexpr int workerNicenessStep = 5;
constexpr int lowestNiceness = 19;

void lowerCurrentThreadPriorityBy(int steps)
{
    const auto thread = id_t(syscall(SYS_gettid));
    // Relative to where the thread stands: a program started with a high nice value must not
    // have its workers raised (which an ordinary user may not do anyway).
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (errno != 0) {
        qWarning("Cannot read a worker thread's priority: %s", strerror(errno));
        return;
    }
    const int lowered = std::min(lowestNiceness, current + steps);
    if (lowered != current && setpriority(PRIO_PROCESS, thread, lowered) != 0)
        qWarning("Cannot lower a worker thread's priority: %s", strerror(errno));
}

} // namespace

void lowerCurrentThreadPriority()
{
    lowerCurrentThreadPriorityBy(workerNicenessStep);
}

void lowerCurrentThreadPriorityOnce()
{
    static thread_local bool lowered = false;
    if (std::exchange(lowered, true))
        return;
    lowerCurrentThreadPriority();
}

void lowestCurrentThreadPriority()
{
    lowerCurrentThreadPriorityBy(lowestNiceness);
}

} // namespace platform
