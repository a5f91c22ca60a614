#pragma once

#include "photolibrary/PhotoFolder.h"

#include <QString>
#include <QStringList>

namespace agent {

// The folders to watch so that a photo written anywhere a scan looks is noticed: the photo folder
// and the folders below it down to the deepest level that holds photos, without following links
// or entering hidden folders, nearest first. Thread-safe.
class WatchedFolders
{
public:
    // At most this many folders go into the launch agent's watched paths: each costs the service
    // manager a kernel watch, and a folder beyond the bound still reaches the index at the next
    // run, which any change nearer the top starts.
    static constexpr int launchAgentLimit = 1000;
    // At most this many folders below a changed one are watched by a running agent.
    static constexpr int agentLimit = 20000;

    // The photo folder and the folders below it, nearest first, at most `limit` of them.
    static QStringList all(const photolibrary::PhotoFolder &folder, int limit = launchAgentLimit);
    // The folders below `folder` (itself the photo folder or one below it), nearest first.
    static QStringList below(const photolibrary::PhotoFolder &photoFolder, const QString &folder,
                             int limit = -1);
};

} // namespace agent
