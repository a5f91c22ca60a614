#pragma once

#include <QFuture>
#include <QString>

namespace photolibrary {

class PSPhotostreamAccess;

// Writes the widget feed: thumbnails of the newest loaded photos as JPEG files
// "<position>@<photo file name>" (position 0 the newest) in the feed folder, which is rebuilt from
// scratch at every call: built in a hidden sibling folder and swapped in with one rename, so the
// feed is never seen half-written. The feed folder and its container are never followed when they
// are symbolic links (the feed is skipped and the agent logs why); names longer than the file
// system allows are shortened, keeping the position prefix and the extension. The work runs on a
// background thread over a snapshot of the library's list, so it never races the library's work
// queue.
class GFCopyPhotostreamEntitiesHelper
{
public:
    // The process's writer, feeding from the process's library into the standard folder.
    static GFCopyPhotostreamEntitiesHelper &sharedInstance();

    GFCopyPhotostreamEntitiesHelper(PSPhotostreamAccess &photostream, QString feedFolder);

    // "<application support>/me.tessaly.glimmerfold.shared/Entities"; empty when there is no
    // application-support folder.
    static QString standardFeedFolder();
    QString feedFolder() const { return m_feedFolder; }

    // Starts writing the newest `count` photos; returns at once. Call it from the main thread
    // after a load, scan or hide has finished; the future finishes when the files are written.
    QFuture<void> copyLastEntityFilesToSandbox(int count);

private:
    PSPhotostreamAccess &m_photostream;
    QString m_feedFolder;
};

} // namespace photolibrary
