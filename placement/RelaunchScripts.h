#pragma once

#include <QString>

namespace placement {

struct DiskImage;

// The shell scripts that outlive the process after a move. Each one runs in the background of a
// "/bin/sh -c"; every path in them is quoted.
class RelaunchScripts
{
public:
    // Waits, polling every 0.1 seconds, until process `processId` has ended, then starts
    // `executable`.
    static QString relaunch(qint64 processId, const QString &executable);

    // Five seconds later, unmounts the image and lets its loop device go, with `udisksctl`.
    static QString detach(const DiskImage &image, const QString &udisksctl);
};

} // namespace placement
