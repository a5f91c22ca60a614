#pragma once

#include <QHash>
#include <QString>

namespace agent {

// The modification times of a folder and of its direct sub-folders. A folder's time changes when
// an entry is added, removed or renamed in it, so two snapshots that differ mean that a photo may
// have arrived in between, also one written into an existing sub-folder.
class FolderSnapshot
{
public:
    static FolderSnapshot take(const QString &folder);

    bool operator==(const FolderSnapshot &other) const = default;

private:
    QHash<QByteArray, qint64> m_times; // name ("" for the folder itself) -> nanoseconds
};

} // namespace agent
