#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace placement {

// Everything the move offer reads from or does to the system, so that tests can give it temporary
// folders and record what it starts. Tools ("pkexec", "udisksctl", "losetup") are found on PATH.
struct PlacementEnvironment
{
    QString bundlePath;     // the running application bundle
    QString executableName; // the program inside Contents/MacOS
    QString homeFolder;     // its "Applications" is the user's Applications folder
    QString localApplicationsFolder = QStringLiteral("/opt"); // the machine-wide one
    QStringList downloadsFolders;
    QString mountInfoPath = QStringLiteral("/proc/self/mountinfo");
    QString procRoot = QStringLiteral("/proc"); // where running processes are listed
    qint64 processId = 0;

    // The user default that stops the offer for good.
    std::function<bool()> isSuppressed;
    std::function<void()> suppress;
    // Whether this user may write into a path (a seam: tests run as root, who may write anywhere).
    std::function<bool(const QString &path)> isWritable;
    // Starts a program that outlives this process.
    std::function<bool(const QString &program, const QStringList &arguments)> startDetached;
    // Brings forward the copy of the application that runs from `bundlePath`.
    std::function<void(const QString &bundlePath)> bringForward;

    // The running program's values, with the user default behind `isSuppressed` and `suppress`.
    static PlacementEnvironment forRunningProgram(std::function<bool()> isSuppressed,
                                                  std::function<void()> suppress);
};

} // namespace placement
