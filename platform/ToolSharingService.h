#pragma once

#include "platform/SharingService.h"

#include <functional>

namespace platform {

class SharingStagingArea;

// A sharing service carried out by a command-line tool that takes image files: the items'
// images are staged as files and the tool is run on them, its arguments as a list (never
// through a shell, so a file name is only ever data). The service has shared the items when
// every run of the tool ended with exit code 0; otherwise the staged files are removed at once
// and the delegate hears the failure. Main thread only.
class ToolSharingService final : public SharingService
{
    Q_OBJECT
public:
    enum class Runs { OnceForAllFiles, OncePerFile };
    // The tool's arguments for the files of one run.
    using Arguments = std::function<QStringList(const QStringList &files)>;

    // `program` is the tool's absolute path; `area` must outlive the service.
    ToolSharingService(const QString &title, const QIcon &image, const QString &program,
                       Arguments arguments, Runs runs, SharingStagingArea &area,
                       QObject *parent = nullptr);

    QString program() const { return m_program; }

    void performWithItems(const QList<SharingItem> &items) override;

private:
    QString m_program;
    Arguments m_arguments;
    Runs m_runs;
    SharingStagingArea &m_area;
};

} // namespace platform
