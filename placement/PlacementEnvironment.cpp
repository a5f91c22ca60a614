/*
 * Fills a PlacementEnvironment with the running program's bundle, executable name, home and
 * download folders and process id. It binds the seams to real system calls, and the caller
 * supplies the suppression pair.
 */
#include "placement/PlacementEnvironment.h"

#include "platform/BundleLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace placement {

namespace {

// Long enough for a slow start of the running copy's hand-over.
constexpr int bringForwardTimeoutMs = 15000;

} // namespace

PlacementEnvironment PlacementEnvironment::forRunningProgram(std::function<bool()> isSuppressed,
                                                             std::function<void()> suppress)
{
    PlacementEnvironment environment;
    environment.bundlePath = platform::BundleLocations::bundlePath();
    environment.executableName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    environment.homeFolder = QDir::homePath();
    environment.downloadsFolders =
        QStandardPaths::standardLocations(QStandardPaths::DownloadLocation);
    environment.processId = QCoreApplication::applicationPid();
    environment.isSuppressed = std::move(isSuppressed);
    environment.suppress = std::move(suppress);
    environment.isWritable = [](const QString &path) {
        // access checks write permission for the process's real user id, with the path in the
        // local file-name encoding.
        return access(QFile::encodeName(path).constData(), W_OK) == 0;
    };
    environment.startDetached = [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    };
    const QString executableName = environment.executableName;
    // Captures a copy of the name, so the lambda does not depend on the local environment it is
    // stored in.
    environment.bringForward = [executableName](const QString &bundlePath) {
        // A second start of the program hands the running one its URL and ends.
        QProcess process;
        process.start(bundlePath + QStringLiteral("/Contents/MacOS/") + executableName,
                      {QStringLiteral("glimmerfold://bringToFront/")});
        // Blocks for at most 15 seconds and returns when the process ends or the wait runs out,
        // whichever comes first.
        process.waitForFinished(bringForwardTimeoutMs);
    };
    return environment;
}

} // namespace placement
