#pragma once

#include <QTemporaryDir>

#include <sys/types.h>

// A benchmark's temporary folder of synthetic photos (gigabytes at the larger sizes). It is
// removed when the benchmark ends however it ends: by a watchdog process that waits for the
// benchmark to go (at its end, on Ctrl+C, a hang-up or any kill) and then removes the folder, once
// no thread of the benchmark can write into it any more.
class BenchWorkFolder
{
public:
    BenchWorkFolder();
    ~BenchWorkFolder();
    BenchWorkFolder(const BenchWorkFolder &) = delete;
    BenchWorkFolder &operator=(const BenchWorkFolder &) = delete;

    bool isValid() const { return m_folder.isValid(); }
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    int m_lifeline = -1; // its closing, by this process or by the kernel, starts the removal
    pid_t m_watchdog = -1;
};
