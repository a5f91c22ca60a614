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

// The kernel's sched_attr (sched_setattr(2)); the C library has no declaration of it.
struct SchedulingAttributes
{
    quint32 size = sizeof(SchedulingAttributes);
    quint32 policy = 0;
    quint64 flags = 0;
    qint32 niceness = 0;
    quint32 priority = 0;
    quint64 runtimeNs = 0;
    quint64 deadlineNs = 0;
    quint64 periodNs = 0;
};
constexpr quint64 keepPolicy = 0x08; // SCHED_FLAG_KEEP_POLICY

// A worker's time slice: the longest the kernel takes. The scheduler lets a thread that wakes with
// a shorter slice (the interface, when a picture arrives or a frame is due) take the core at
// once, where it would otherwise wait behind the worker for up to a slice of the default length
// (measured: 1 in 100 wake-ups of the interface waited 1.6-2 ms while two workers decoded, and
// 0.7 ms with this). Kernels without custom slices (before 6.12) ignore it.
constexpr quint64 workerSliceNs = 100'000'000;

// Sets the thread's nice value and its long slice in one call, keeping its scheduling policy.
bool setNicenessAndLongSlice(id_t thread, int niceness)
{
    SchedulingAttributes attributes;
    attributes.flags = keepPolicy;
    attributes.niceness = niceness;
    attributes.runtimeNs = workerSliceNs;
    return syscall(SYS_sched_setattr, thread, &attributes, 0u) == 0;
}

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
    if (setNicenessAndLongSlice(thread, lowered))
        return;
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
