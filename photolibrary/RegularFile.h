#pragma once

#include <QString>

#include <sys/types.h>

namespace photolibrary {

// A photo file opened for reading only if it is a regular file. The open never blocks (a named pipe
// with a photo's name would otherwise hang the reader) and does not follow a link in the last path
// component. Closed when the object goes away; not copyable.
class RegularFile
{
public:
    explicit RegularFile(const QString &path);
    ~RegularFile();
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    qint64 size() const { return m_size; }
    // A path that reopens exactly this file, for libraries that insist on a file name.
    QString procPath() const;
    QString errorString() const { return m_error; }

private:
    int m_fd = -1;
    qint64 m_size = 0;
    QString m_error;
};

} // namespace photolibrary
