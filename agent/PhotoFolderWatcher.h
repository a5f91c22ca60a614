#pragma once

#include "photolibrary/PhotoFolder.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

namespace agent {

// Watches the photo folder and every folder below it where photo files may lie (the asset
// folders of the phone's cache; the folders of a chosen folder down to its deepest level) for
// entries added, removed or renamed, and reports a burst of such changes once, `settleTime` after
// its last change. The desktop starts the agent for changes of the watched folders only, and not
// while it runs, so a running agent watches for itself. Nothing runs while nothing changes: the
// kernel reports the changes, and the timer runs only after one. Links and hidden folders are not
// followed. Main thread.
class PhotoFolderWatcher : public QObject
{
    Q_OBJECT

public:
    explicit PhotoFolderWatcher(
        photolibrary::PhotoFolder folder,
        std::chrono::milliseconds settleTime = std::chrono::milliseconds(300),
        QObject *parent = nullptr);

    // Starts watching the folder and the folders it has now; false, with a log line, when the
    // folder cannot be watched (missing, or the system's limit of watched folders reached).
    bool start();
    QStringList watchedFolders() const { return m_watcher.directories(); }

signals:
    void changed();

private:
    void onDirectoryChanged(const QString &path);
    // Watches the folders below `folder` that appeared since, and lets go of those that went.
    void followFoldersBelow(const QString &folder);

    photolibrary::PhotoFolder m_folder;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    bool m_warnedAboutLimit = false;
};

} // namespace agent
