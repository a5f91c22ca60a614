/*
 * Derives the bundled and installed agent paths from the browser bundle and the
 * application-support folder, with test overrides kept in one mutex-guarded static. It drives the
 * launch-service tool as a blocking child process. A tool call counts as a success when the tool
 * prints nothing on standard output. Installing copies the bundled agent tree and writes a
 * property list whose watched paths come from the photo folder in the preferences.
 * updateWatchPaths later rewrites only those paths.
 */
#include "agent/GFLaunchAgentHelper.h"

#include "agent/PropertyList.h"
#include "agent/SystemdUnits.h"
#include "agent/WatchedFolders.h"
#include "photolibrary/DirectoryLocations.h"
#include "photolibrary/PhotoFolder.h"
#include "platform/BundleLocations.h"
#include "platform/FolderTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>

namespace agent {

namespace {

// An empty field means no override, and the readers fall back to the bundle's own locations.
struct Overrides
{
    QMutex mutex;
    QString toolPath;
    QString browserBundlePath;
};

Overrides &overrides()
{
    // Built once, on first use; C++ makes that first construction thread-safe, and the mutex
    // guards the fields afterwards.
    static Overrides o;
    return o;
}

QString browserBundlePath()
{
    Overrides &o = overrides();
    QMutexLocker lock(&o.mutex);
    return o.browserBundlePath.isEmpty() ? platform::BundleLocations::bundlePath()
                                         : o.browserBundlePath;
}

QString applicationSupportFolder()
{
    // Empty when the directory lookup gives no value, which callers treat as having nowhere to
    // install.
    return photolibrary::DirectoryLocations::applicationSupportDirectoryWithApplicationName(
               QStringLiteral("Glimmerfold"))
        .value_or(QString());
}

// Copies a folder tree, keeping file permissions (the executables must stay executable).
bool copyTree(const QString &from, const QString &to)
{
    // mkpath also succeeds when the target already exists, so only the file copies below can fail
    // on leftovers.
    if (!QFileInfo(from).isDir() || !QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QFileInfo info = it.fileInfo();
        // Keeps each entry's path relative to the source, e.g. from /a/X.app the entry
        // /a/X.app/Contents/Info.plist goes to to/Contents/Info.plist.
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        // Links are tested first because isDir follows them; the link is recreated with the same
        // target instead of copying what it points to.
        if (info.isSymLink()) {
            if (!QFile::link(info.symLinkTarget(), target))
                return false;
        } else if (info.isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(source, target)) {
            // The first failure stops the copy and leaves a partial tree behind.
            return false;
        }
    }
    return true;
}

} // namespace

QString GFLaunchAgentHelper::bundledAgentPath()
{
    const QString bundle = browserBundlePath();
    // With no bundle path the result is empty, and callers treat that as nothing to copy.
    return bundle.isEmpty() ? QString()
                            : QStringLiteral("%1/Contents/Library/LaunchServices/%2")
                                  .arg(bundle, QStringLiteral("Freshframes.app"));
}

QString GFLaunchAgentHelper::installedAgentPath()
{
    // Without the folder there is no installed copy: the bare name would sit under the root.
    const QString folder = applicationSupportFolder();
    return folder.isEmpty()
               ? QString()
               : QStringLiteral("%1/%2").arg(folder, QStringLiteral("Freshframes.app"));
}

QString GFLaunchAgentHelper::installedExecutablePath()
{
    const QString folder = applicationSupportFolder();
    return folder.isEmpty()
               ? QString()
               : QStringLiteral("%1/%2/Contents/MacOS/%3")
                     .arg(folder, QStringLiteral("Freshframes.app"), QStringLiteral("Freshframes"));
}

QString GFLaunchAgentHelper::launchServiceToolPath()
{
    Overrides &o = overrides();
    QMutexLocker lock(&o.mutex);
    return o.toolPath.isEmpty() ? platform::BundleLocations::helperToolPath(
                                      QStringLiteral("glimmerfold-launch-service"))
                                : o.toolPath;
}

void GFLaunchAgentHelper::setLaunchServiceToolPath(const QString &path)
{
    Overrides &o = overrides();
    QMutexLocker lock(&o.mutex);
    o.toolPath = path;
}

void GFLaunchAgentHelper::setBrowserBundlePath(const QString &path)
{
    Overrides &o = overrides();
    QMutexLocker lock(&o.mutex);
    o.browserBundlePath = path;
}

QString GFLaunchAgentHelper::performLaunchCTLWithCommand(const QString &command,
                                                         const QString &plistFilePath)
{
    const QString tool = launchServiceToolPath();
    // A non-empty message is returned in place of the tool's output, so callers that test for
    // empty output see a failure.
    if (tool.isEmpty())
        return QStringLiteral("The launch-service tool is missing from the application bundle.");
    QProcess process;
    // The tool's error output goes straight to this process's own; only its standard output is
    // collected and returned.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(tool, {command, plistFilePath});
    if (!process.waitForStarted())
        return QStringLiteral("Cannot start %1: %2").arg(tool, process.errorString());
    // Closing stdin lets a tool that reads its input see end of file at once.
    process.closeWriteChannel();
    // No timeout: the calling thread blocks until the tool exits.
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool GFLaunchAgentHelper::launchctlUnload()
{
    return performLaunchCTLWithCommand(QStringLiteral("unload"), plistPath()).isEmpty();
}

bool GFLaunchAgentHelper::launchctlLoad()
{
    return performLaunchCTLWithCommand(QStringLiteral("load"), plistPath()).isEmpty();
}

bool GFLaunchAgentHelper::copyLaunchAgentToApplicationSupport()
{
    const QString installed = installedAgentPath();
    // "Glimmerfold" and "Freshframes.app" are ours; anything a link there leads to is not.
    if (installed.isEmpty() || !platform::FolderTree::linkAmong(installed, 2).isEmpty() ||
        !platform::FolderTree::removeTree(installed, nullptr, 2))
        return false;
    const QString bundled = bundledAgentPath();
    return !bundled.isEmpty() && copyTree(bundled, installed);
}

bool GFLaunchAgentHelper::installLaunchAgent()
{
    const QString executable = installedExecutablePath();
    if (executable.isEmpty())
        return false;
    // WatchPaths comes from watchPaths(), so a fresh install and a later updateWatchPaths compare
    // against the same list.
    const QVariantMap productKeys{
        {QStringLiteral("WatchPaths"), watchPaths()},
        {QStringLiteral("KeepAlive"), false},
        {QStringLiteral("RunAtLoad"), true},
        {QStringLiteral("LimitLoadToSessionType"),
         QStringList{QStringLiteral("Aqua"), QStringLiteral("LoginWindow")}},
    };
    return installUserLaunchAgentExecutableWithPath(executable, label(), productKeys);
}

QStringList GFLaunchAgentHelper::watchPaths()
{
    const photolibrary::PhotoFolder folder = photolibrary::PhotoFolder::fromPreferences();
    // The photo-stream path keeps its "~" unexpanded.
    if (folder.layout == photolibrary::PhotoFolder::Layout::PhotoStream)
        return {QStringLiteral("~/Library/Application Support/iLifeAssetManagement/assets/sub")};
    QStringList paths = WatchedFolders::all(folder);
    paths.removeIf([](const QString &path) { return !SystemdUnits::isExpressiblePath(path); });
    if (paths.isEmpty()) // the folder itself, even while it is missing: its parent sees it come
        paths.append(folder.path);
    return paths;
}

bool GFLaunchAgentHelper::updateWatchPaths()
{
    const QString path = plistPath();
    auto plist = PropertyList::read(path);
    if (!plist)
        return true;
    const QStringList wanted = watchPaths();
    // The comparison is order-sensitive, so the same folders in a different order still count as a
    // change and are rewritten.
    if (plist->value(QStringLiteral("WatchPaths")).toStringList() == wanted)
        return true;
    plist->insert(QStringLiteral("WatchPaths"), wanted);
    // The tool is run only if the write succeeded; if the rewatch then fails, the file keeps the
    // new paths but the result is false.
    return PropertyList::write(path, *plist) &&
           performLaunchCTLWithCommand(QStringLiteral("rewatch"), path).isEmpty();
}

bool GFLaunchAgentHelper::uninstallLaunchAgent()
{
    return uninstallUserLaunchAgentWithLaunchAgentIdentifier(label());
}

bool GFLaunchAgentHelper::refreshLaunchAgent()
{
    // Each result is stored before the next step runs, so a failed copy does not skip the rest,
    // and the unload's result is never checked.
    const bool copied = copyLaunchAgentToApplicationSupport();
    launchctlUnload();
    const bool uninstalled = uninstallLaunchAgent();
    const bool installed = installLaunchAgent();
    const bool loaded = launchctlLoad();
    return copied && uninstalled && installed && loaded;
}

} // namespace agent
