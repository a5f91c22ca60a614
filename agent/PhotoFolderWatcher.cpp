/*
 * Keeps a QFileSystemWatcher on the photo folder and on the sub-folders WatchedFolders picks, and
 * turns each reported directory change into one delayed `changed` signal. Every change restarts
 * the single-shot settle timer, so a burst of changes gives one signal `settleTime` after its last
 * change. A change of a folder that is still watched also lists the folders below it again, so new
 * sub-folders get watched and vanished ones are dropped. start() must run before any change can be
 * reported.
 */
#include "agent/PhotoFolderWatcher.h"

#include "agent/WatchedFolders.h"
#include "platform/SystemLog.h"

#include <QDir>
#include <QSet>

namespace agent {

PhotoFolderWatcher::PhotoFolderWatcher(photolibrary::PhotoFolder folder,
                                       std::chrono::milliseconds settleTime, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
    // Cleaned once here, so the prefixes and comparisons later built from it match the cleaned
    // paths that WatchedFolders returns.
    m_folder.path = QDir::cleanPath(m_folder.path);
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleTime);
    connect(&m_settle, &QTimer::timeout, this, &PhotoFolderWatcher::changed);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &PhotoFolderWatcher::onDirectoryChanged);
}

bool PhotoFolderWatcher::start()
{
    // An empty path is refused before addPath is tried; on failure no sub-folder is watched
    // either.
    if (m_folder.path.isEmpty() || !m_watcher.addPath(m_folder.path)) {
        platform::SystemLog::agent(
            QStringLiteral("Cannot watch the photo folder %1; photos that arrive while this run "
                           "waits are indexed at the next run.")
                .arg(m_folder.path));
        return false;
    }
    followFoldersBelow(m_folder.path);
    return true;
}

void PhotoFolderWatcher::onDirectoryChanged(const QString &path)
{
    const QString folder = QDir::cleanPath(path);
    // A folder that was removed has already left the watcher's list, so only folders that are
    // still watched get listed again; the timer restarts in both cases.
    if (m_watcher.directories().contains(folder))
        followFoldersBelow(folder);
    m_settle.start();
}

void PhotoFolderWatcher::followFoldersBelow(const QString &folder)
{
    // Only the part of the tree below the changed folder is listed again, and a tree of very many
    // folders (a whole home folder) is watched in part: the kernel's watches are shared by every
    // program of the user.
    const QStringList now = WatchedFolders::below(m_folder, folder, WatchedFolders::agentLimit);
    const QSet<QString> wanted(now.cbegin(), now.cend());
    // The trailing slash stops a sibling such as "/a/bc" from counting as lying below "/a/b".
    const QString prefix = folder + QLatin1Char('/');
    QSet<QString> watched;
    for (const QString &directory : m_watcher.directories())
        if (directory.startsWith(prefix))
            watched.insert(directory);
    QStringList gone;
    for (const QString &directory : std::as_const(watched))
        if (!wanted.contains(directory))
            gone.append(directory);
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    QStringList added;
    for (const QString &directory : now)
        if (!watched.contains(directory))
            added.append(directory);
    if (added.isEmpty())
        return;
    const QStringList failed = m_watcher.addPaths(added);
    // Only the first failed addPaths logs, once per watcher, so a full watch table does not log
    // again at every later change.
    if (!failed.isEmpty() && !m_warnedAboutLimit) {
        m_warnedAboutLimit = true;
        platform::SystemLog::agent(
            QStringLiteral("Cannot watch %1 of the photo folder's sub-folders (the system's limit "
                           "of watched folders may be reached; raise fs.inotify.max_user_watches); "
                           "photos written into them are indexed at the next run.")
                .arg(failed.size()));
    }
}

} // namespace agent
