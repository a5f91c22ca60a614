/*
 * Builds the background shell scripts that run after a move.
 */
#include "placement/RelaunchScripts.h"

#include "placement/DiskImageLocator.h"
#include "placement/ShellQuoting.h"

namespace placement {

QString RelaunchScripts::relaunch(qint64 processId, const QString &executable)
{
    // For process 4242 this gives (while /bin/kill -0 4242 …; '<path>') &. kill -0 only tests
    // whether the process still exists.
    return QStringLiteral("(while /bin/kill -0 %1 >/dev/null 2>&1; do /bin/sleep 0.1; done; %2) &")
        .arg(processId)
        .arg(shellQuoted(executable));
}

QString RelaunchScripts::detach(const DiskImage &image, const QString &udisksctl)
{
    const QString tool = shellQuoted(udisksctl);
    // The && chain deletes the loop device only after the unmount has succeeded.
    return QStringLiteral("(/bin/sleep 5 && %1 unmount --no-user-interaction -b %2 && "
                          "%1 loop-delete --no-user-interaction -b %3) &")
        .arg(tool, shellQuoted(image.mountSource), shellQuoted(image.loopDevice));
}

} // namespace placement
