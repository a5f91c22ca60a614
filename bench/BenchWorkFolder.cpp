#include "BenchWorkFolder.h"

#include <QFile>

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Filled before any handler is installed: a signal handler may only read what is already there.
char removalPath[4096];
constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the folder by a child running rm (fork, execve and waitpid are safe in a handler,
// walking a folder tree in this process is not), then stops as the signal asked.
void removeAndStop(int signal)
{
    if (const pid_t child = ::fork(); child == 0) {
        char rm[] = "/bin/rm";
        char flags[] = "-rf";
        char *const argv[] = {rm, flags, removalPath, nullptr};
        char *const environment[] = {nullptr};
        ::execve(rm, argv, environment);
        ::_exit(127);
    } else if (child > 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

BenchWorkFolder::BenchWorkFolder()
{
    const QByteArray native = QFile::encodeName(m_folder.path());
    if (!m_folder.isValid() || size_t(native.size()) >= sizeof removalPath)
        return;
    std::memcpy(removalPath, native.constData(), size_t(native.size()) + 1);
    for (const int signal : stopSignals)
        std::signal(signal, removeAndStop);
}

BenchWorkFolder::~BenchWorkFolder()
{
    for (const int signal : stopSignals)
        std::signal(signal, SIG_DFL);
}
