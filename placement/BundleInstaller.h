#pragma once

#include <QString>

namespace placement {

// Installs a copy of an application bundle at a destination path without ever leaving the
// destination empty or half-written: the copy is made under a temporary name in a hidden folder
// beside the destination, then swapped in, and only then is an earlier copy given up. A failure
// at any step leaves the destination as it was. Main thread; blocks until done.
class BundleInstaller
{
public:
    enum class Result {
        Installed,
        Cancelled, // the person dismissed the administrator password dialog
        Failed,
    };

    // As this user: the earlier copy goes to the trash; if it cannot, the swap is undone.
    static Result installAsUser(const QString &bundlePath, const QString &destinationPath);

    // With administrator rights through "pkexec" (found on PATH), in one shell script so the
    // password is asked once; the earlier copy is removed. The paths must be non-blank and the
    // destination must end in ".app".
    static Result installPrivileged(const QString &bundlePath, const QString &destinationPath);

    // The shell script that installPrivileged runs as root, every path in it quoted.
    static QString privilegedScript(const QString &bundlePath, const QString &destinationPath);
};

// Moves a file or folder into the user's freedesktop trash; answers whether it is there.
bool moveToTrash(const QString &path);

} // namespace placement
