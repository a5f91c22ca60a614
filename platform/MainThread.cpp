/*
 * Compares the current thread with the application object's thread. Before that object exists, it
 * compares the kernel thread id with the process id, which are equal only on the first thread.
 */
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QThread>

#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

bool isMainThread()
{
    if (const QCoreApplication *app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

} // namespace platform
