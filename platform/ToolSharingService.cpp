/*
 * Runs an external program on staged copies of the images, either once with all files or once per
 * file. It reports a single outcome for the whole hand-over to the service's delegate.
 */
#include "platform/ToolSharingService.h"

#include "platform/SharingStagingArea.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>

namespace platform {

ToolSharingService::ToolSharingService(const QString &title, const QIcon &image,
                                       const QString &program, Arguments arguments, Runs runs,
                                       SharingStagingArea &area, QObject *parent)
    : SharingService(title, image, parent)
    , m_program(program)
    , m_arguments(std::move(arguments))
    , m_runs(runs)
    , m_area(area)
{}

void ToolSharingService::performWithItems(const QList<SharingItem> &items)
{
    QString error;
    const auto stage = m_area.stage(items, &error);
    if (!stage) {
        // Staging failed, so no tool runs and the area's reason is passed on.
        reportFailure(items, error);
        return;
    }
    QList<QStringList> runs;
    if (m_runs == Runs::OnceForAllFiles) {
        // For example, three files give one run with all three in OnceForAllFiles mode, or three
        // runs of one file each otherwise; a successful stage has at least one file, so there is
        // always a run whose end reports.
        runs << m_arguments(stage->files);
    } else {
        for (const QString &file : stage->files)
            runs << m_arguments({file});
    }

    // What the runs of one hand-over share; the last one to end reports.
    struct HandOver
    {
        qsizetype remaining = 0;
        QString error;
    };
    // Shared by every run's handlers, so the count and the first error outlive both this call and
    // the service.
    auto handOver = std::make_shared<HandOver>();
    handOver->remaining = runs.size();
    // The service may be destroyed while its runs go on; the guard then turns its report into
    // nothing, while a failed hand-over still releases its folder.
    QPointer<ToolSharingService> self(this);
    SharingStagingArea *area = &m_area;
    const QString folder = stage->folder;
    const QString toolName = QFileInfo(m_program).fileName();
    const auto runEnded = [self, area, folder, items, handOver](QProcess *process,
                                                                const QString &failure) {
        process->deleteLater();
        // Only the first failure is kept as the reported reason.
        if (!failure.isEmpty() && handOver->error.isEmpty())
            handOver->error = failure;
        if (--handOver->remaining > 0)
            return;
        // Files stay after success because the receiving program may still read them; after a
        // failure they are of no use.
        if (!handOver->error.isEmpty())
            area->release(folder);
        if (!self)
            return;
        if (handOver->error.isEmpty())
            self->reportShared(items);
        else
            self->reportFailure(items, handOver->error);
    };

    for (const QStringList &arguments : std::as_const(runs)) {
        // Parented to the area: a run outlives the menu that started it.
        auto *process = new QProcess(area);
        process->setProgram(m_program);
        process->setArguments(arguments);
        process->setStandardInputFile(QProcess::nullDevice());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        // The area is the context of the connections, so the handlers follow the processes' owner
        // rather than the service.
        connect(
            process, &QProcess::finished, area,
            [process, runEnded, toolName](int exitCode, QProcess::ExitStatus status) {
                QString failure;
                if (status != QProcess::NormalExit)
                    failure = QStringLiteral("%1 stopped unexpectedly.").arg(toolName);
                else if (exitCode != 0)
                    failure =
                        QStringLiteral("%1 ended with exit code %2.").arg(toolName).arg(exitCode);
                runEnded(process, failure);
            });
        connect(process, &QProcess::errorOccurred, area,
                [process, runEnded, toolName](QProcess::ProcessError processError) {
                    // Only a failed start ends a run without a finished signal.
                    if (processError == QProcess::FailedToStart)
                        runEnded(process, QStringLiteral("%1 could not be started: %2")
                                              .arg(toolName, process->errorString()));
                });
        process->start();
    }
}

} // namespace platform
