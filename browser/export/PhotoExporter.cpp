/*
 * Copies photos into a target folder and reports failures in a single alert. The public exports
 * resolve their folder, through a `Services` hook or the standard location, and hand the paths to
 * `exportInto`. It copies each file through `ExclusiveFileCopy`, keeps the destination paths that
 * succeeded and gathers the failed results. From those it builds one warning: a title for one
 * existing file, for one other failure or for several, then the listed reasons and one line of
 * advice.
 */
#include "browser/export/PhotoExporter.h"

#include "browser/status/StatusLook.h"
#include "browser/window/AlertPresenter.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/ExclusiveFileCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace browser {

namespace {

using platform::ExclusiveFileCopy;

QString standardFolder(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

// The folder as a person calls it: its own name ("Downloads"), or its path at the top level.
QString folderName(const QString &folder)
{
    const QString name = QDir(folder).dirName();
    // `QDir("/").dirName()` is empty, so the root and similar top-level paths are named by their
    // full path.
    return name.isEmpty() || name == QLatin1String(".") ? folder : name;
}

} // namespace

PhotoExporter::PhotoExporter(const Services &services)
    : m_services(services)
{}

QString PhotoExporter::downloadsFolder() const
{
    const QString folder = m_services.downloadsFolder ? m_services.downloadsFolder() : QString();
    // A hook that is unset or returns empty text falls back to the XDG location.
    return folder.isEmpty() ? standardFolder(QStandardPaths::DownloadLocation) : folder;
}

QString PhotoExporter::desktopFolder() const
{
    const QString folder = m_services.desktopFolder ? m_services.desktopFolder() : QString();
    return folder.isEmpty() ? standardFolder(QStandardPaths::DesktopLocation) : folder;
}

bool PhotoExporter::exportToDownloads(const QStringList &paths)
{
    const QStringList copies = exportInto(paths, downloadsFolder());
    // The notification is posted only when at least one copy was made, and it names the last
    // successful copy.
    if (!copies.isEmpty() && m_services.distributedCenter)
        m_services.distributedCenter->post(downloadFileFinished(), copies.last());
    // True only when every path was copied; an empty list gives true, as 0 equals 0.
    return copies.size() == paths.size();
}

bool PhotoExporter::exportToDesktop(const QStringList &paths)
{
    return exportInto(paths, desktopFolder()).size() == paths.size();
}

bool PhotoExporter::exportToChosenFolder(const QStringList &paths)
{
    // Here an empty list is false, and the chooser is never shown for it.
    if (paths.isEmpty() || !m_services.chooseFolder)
        return false;
    const QString folder = m_services.chooseFolder();
    if (folder.isEmpty())
        return false;
    return exportInto(paths, folder).size() == paths.size();
}

QStringList PhotoExporter::exportInto(const QStringList &paths, const QString &folder)
{
    if (paths.isEmpty())
        return {};
    // The standard folders may be configured but not made yet.
    QDir().mkpath(folder);
    QStringList copies;
    QList<ExclusiveFileCopy::Result> failures;
    for (const QString &path : paths) {
        const ExclusiveFileCopy::Result result = ExclusiveFileCopy::copyIntoFolder(path, folder);
        // A failure does not stop the loop; the remaining files are still tried.
        if (result.succeeded())
            copies << result.destinationPath;
        else
            failures << result;
    }
    if (failures.isEmpty())
        return copies;

    // Whether any failure was an existing destination decides both the single-failure title and
    // the advice line.
    const bool anyExists =
        std::any_of(failures.cbegin(), failures.cend(), [](const ExclusiveFileCopy::Result &r) {
            return r.status == ExclusiveFileCopy::Status::DestinationExists;
        });
    QString message;
    // One failure on an existing file names that file and the folder in the title, e.g.
    // "IMG_1.jpg" and "Downloads".
    if (failures.size() == 1 && anyExists) {
        message =
            StatusLook::text(QStringLiteral("exportFileExistsTitle"))
                .arg(QFileInfo(failures.first().destinationPath).fileName(), folderName(folder));
    } else if (failures.size() == 1) {
        message = StatusLook::text(QStringLiteral("exportFailedTitle"));
    } else {
        message = StatusLook::text(QStringLiteral("exportSomeFailedTitle")).arg(failures.size());
    }
    QStringList reasons;
    // The reasons are skipped only for a single existing-file failure, whose title already says
    // it. For 8 failures the first 5 reasons are listed, then one line for the 3 more.
    if (failures.size() > 1 || !anyExists) {
        // A long list would hide the advice below it: the first few, and how many more.
        constexpr qsizetype listed = 5;
        for (qsizetype i = 0; i < std::min(listed, failures.size()); ++i)
            reasons << failures.at(i).errorText;
        if (failures.size() > listed) {
            reasons << StatusLook::text(QStringLiteral("exportMoreFailures"))
                           .arg(failures.size() - listed);
        }
    }
    // The advice always ends the text; it is the existing-file advice if any failure was of that
    // kind, even when others failed otherwise.
    reasons << StatusLook::text(anyExists ? QStringLiteral("exportFileExistsAdvice")
                                          : QStringLiteral("exportFailedAdvice"));
    m_services.alerts.runWarningAlert(message, reasons.join(QStringLiteral("\n\n")));
    // The successful copies are returned even after an alert, so callers compare the counts.
    return copies;
}

} // namespace browser
