#pragma once

#include <QString>

namespace platform {

// Copies a file byte for byte to a name that must not exist yet. The destination is created
// exclusively (O_CREAT | O_EXCL), so a file that appears at the last moment, or a link placed
// there, is never written through; a copy that fails part way is removed, so no half-written
// file is left under the final name.
class ExclusiveFileCopy
{
public:
    enum class Status { Copied, DestinationExists, Failed };

    struct Result
    {
        Status status = Status::Failed;
        QString destinationPath;
        // A sentence a person can read: what went wrong, naming the file.
        QString errorText;

        bool succeeded() const { return status == Status::Copied; }
    };

    static Result copy(const QString &sourcePath, const QString &destinationPath);

    // Copies to folder + "/" + the source's file name.
    static Result copyIntoFolder(const QString &sourcePath, const QString &folderPath);
};

} // namespace platform
