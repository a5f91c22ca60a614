#pragma once

#include "platform/SharingItem.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QTemporaryDir;

namespace platform {

// Where shared images become files for tools that take files: each hand-over gets a private
// temporary folder (mode 0700) holding one file per image. The receiving program may read the
// files long after the tool that handed them over has ended (a mail composer attaches them when
// its window opens), so they stay until released, which a failed hand-over does at once, or
// until the area is destroyed, which the browser does when it quits. Child processes of
// hand-overs are parented here so they outlive the menu that started them. Main thread only.
class SharingStagingArea : public QObject
{
    Q_OBJECT
public:
    struct Stage
    {
        QString folder;
        QStringList files;
    };

    explicit SharingStagingArea(QObject *parent = nullptr);
    ~SharingStagingArea() override;

    // Writes the items' images (JPEG, or PNG where an image has transparency) into a new folder,
    // named "Photo 1.jpg", "Photo 2.png" ... in item order; unreadable items are left out. None
    // when no image could be written; `error` then says why.
    std::optional<Stage> stage(const QList<SharingItem> &items, QString *error);
    // Removes the folder of a stage and its files.
    void release(const QString &folder);
    // The folders that stand now.
    QStringList folders() const;

private:
    std::vector<std::unique_ptr<QTemporaryDir>> m_folders;
};

} // namespace platform
