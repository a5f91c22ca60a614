/*
 * Lists folders below the photo folder breadth first, down to its deepest level, skipping links
 * and stopping once a count limit is reached.
 */
#include "agent/WatchedFolders.h"

#include <QDir>

#include <deque>
#include <utility>

namespace agent {

QStringList WatchedFolders::all(const photolibrary::PhotoFolder &folder, int limit)
{
    const QString root = QDir::cleanPath(folder.path);
    if (root.isEmpty() || limit <= 0)
        return {};
    // all() counts the root against the limit, so below() is given one less; all(…, 1) returns the
    // root alone.
    QStringList folders{root};
    folders += below(folder, root, limit - 1);
    return folders;
}

QStringList WatchedFolders::below(const photolibrary::PhotoFolder &photoFolder,
                                  const QString &folder, int limit)
{
    const QString root = QDir::cleanPath(photoFolder.path);
    const QString start = QDir::cleanPath(folder);
    // A limit of 0 gives nothing, and a negative limit means no limit.
    if (root.isEmpty() || limit == 0)
        return {};
    int startLevel = 0;
    if (start != root) {
        // A folder outside the photo folder gives nothing.
        if (!start.startsWith(root + QLatin1Char('/')))
            return {};
        // The depth of `folder` under the root: with root "/p", "/p/a/b" is level 2, so with a
        // deepest level of 3 only its children are listed.
        startLevel = int(start.mid(root.size() + 1).split(QLatin1Char('/')).size());
    }
    QStringList found;
    std::deque<std::pair<QString, int>> pending{{start, startLevel}};
    while (!pending.empty()) {
        const auto [current, level] = pending.front();
        pending.pop_front();
        if (level >= photoFolder.deepestLevel())
            continue;
        const QFileInfoList entries =
            QDir(current).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QFileInfo &entry : entries) {
            found.append(entry.absoluteFilePath());
            // Checked after each append, so the result holds at most `limit` folders and the walk
            // stops there.
            if (limit > 0 && found.size() >= limit)
                return found;
            pending.emplace_back(entry.absoluteFilePath(), level + 1);
        }
    }
    return found;
}

} // namespace agent
