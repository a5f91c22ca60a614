#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

namespace agent {

// Watches the photo folder and each of its sub-folders (where the photo files lie) for entries
// added, removed or renamed, and reports a burst of such changes once, `settleTime` after its last
// change. The desktop starts the agent for changes of the photo folder only, and not while it
// runs, so a running agent watches for itself. Nothing runs while nothing changes: the kernel
// reports the changes, and the timer runs only after one. Main thread.
class PhotoFolderWatcher : public QObject
{
    Q_OBJECT

public:
    explicit PhotoFolderWatcher(
        QString folder, std::chrono::milliseconds settleTime = std::chrono::milliseconds(300),
        QObject *parent = nullptr);

    // Starts watching the folder and the sub-folders it has now; false, with a log line, when the
    // folder cannot be watched (missing, or the system's limit of watched folders reached).
    bool start();
    QStringList watchedFolders() const { return m_watcher.directories(); }

signals:
    void changed();

private:
    void onDirectoryChanged(const QString &path);
    // Watches the sub-folders that appeared since, and lets go of those that went.
    void followSubFolders();

    QString m_folder;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    bool m_warnedAboutLimit = false;
};

} // namespace agent
