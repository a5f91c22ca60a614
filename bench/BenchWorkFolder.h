#pragma once

#include <QTemporaryDir>

// A benchmark's temporary folder of synthetic photos (gigabytes at the larger sizes). It is
// removed when the benchmark ends, and also when it is stopped by Ctrl+C, a hang-up or a plain
// kill, which would otherwise leave the photos behind on every stopped run.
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
};
