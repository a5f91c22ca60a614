#include "agent/PhotoFolderWatcher.h"

#include "platform/SystemLog.h"

#include <QDir>
#include <QSet>

namespace agent {

PhotoFolderWatcher::PhotoFolderWatcher(QString folder, std::chrono::milliseconds settleTime,
                                       QObject *parent)
    : QObject(parent)
    , m_folder(QDir::cleanPath(std::move(folder)))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleTime);
    connect(&m_settle, &QTimer::timeout, this, &PhotoFolderWatcher::changed);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &PhotoFolderWatcher::onDirectoryChanged);
}

bool PhotoFolderWatcher::start()
{
    if (m_folder.isEmpty() || !m_watcher.addPath(m_folder)) {
        platform::SystemLog::agent(
            QStringLiteral("Cannot watch the photo folder %1; photos that arrive while this run "
                           "waits are indexed at the next run.")
                .arg(m_folder));
        return false;
    }
    followSubFolders();
    return true;
}

void PhotoFolderWatcher::onDirectoryChanged(const QString &path)
{
    if (QDir::cleanPath(path) == m_folder)
        followSubFolders();
    m_settle.start();
}

void PhotoFolderWatcher::followSubFolders()
{
    QSet<QString> wanted;
    const QFileInfoList entries =
        QDir(m_folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries)
        wanted.insert(entry.absoluteFilePath());
    const QStringList directories = m_watcher.directories();
    QSet<QString> watched(directories.cbegin(), directories.cend());
    watched.remove(m_folder);
    QStringList gone;
    for (const QString &folder : std::as_const(watched))
        if (!wanted.contains(folder))
            gone.append(folder);
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    QStringList added;
    for (const QString &folder : std::as_const(wanted))
        if (!watched.contains(folder))
            added.append(folder);
    if (added.isEmpty())
        return;
    const QStringList failed = m_watcher.addPaths(added);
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
