#include "BenchWorkFolder.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

BenchWorkFolder::BenchWorkFolder()
{
    if (!m_folder.isValid())
        return;
    // Without a watchdog the folder is still removed at a normal end.
    int lifeline[2];
    if (::pipe2(lifeline, O_CLOEXEC) != 0)
        return;
    const QByteArray native = QFile::encodeName(m_folder.path());
    char rm[] = "/bin/rm";
    char flags[] = "-rf";
    char *const argv[] = {rm, flags, const_cast<char *>(native.constData()), nullptr};
    char *const environment[] = {nullptr};
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe after forking a process with threads. A session of its own
        // keeps the terminal's Ctrl+C, which stops the benchmark, away from the watchdog.
        ::setsid();
        ::close(lifeline[1]);
        char byte;
        while (::read(lifeline[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::execve(rm, argv, environment);
        ::_exit(127);
    }
    ::close(lifeline[0]);
    if (child < 0) {
        ::close(lifeline[1]);
        return;
    }
    m_lifeline = lifeline[1];
    m_watchdog = child;
    m_folder.setAutoRemove(false);
}

BenchWorkFolder::~BenchWorkFolder()
{
    if (m_watchdog < 0)
        return;
    ::close(m_lifeline);
    int status = 0;
    ::waitpid(m_watchdog, &status, 0); // the folder is gone when the benchmark returns
}
