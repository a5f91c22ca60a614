#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {
class DistributedNotificationCenter;
}

namespace browser {

class AlertPresenter;

// Copies photos out of the photo folder, byte for byte and under their own file names, into the
// Downloads folder, the desktop folder or a folder the person chooses. A file that is already
// there is never replaced, and a copy that fails leaves nothing behind. What could not be copied
// is told in one alert that says what to do. A copy into Downloads is announced with the
// distributed notification "com.apple.DownloadFileFinished" naming the copy.
//
// Main thread only. The alert presenter and the notification centre must outlive the exporter.
class PhotoExporter
{
public:
    struct Services
    {
        AlertPresenter &alerts;
        // Where the announcement goes; none in a process without a session bus.
        platform::DistributedNotificationCenter *distributedCenter = nullptr;
        // The folders, asked for at each export; empty ones are the desktop's own (XDG).
        std::function<QString()> downloadsFolder;
        std::function<QString()> desktopFolder;
        // Asks the person for a folder; empty when they cancelled.
        std::function<QString()> chooseFolder;
    };

    static QString downloadFileFinished()
    {
        return QStringLiteral("com.apple.DownloadFileFinished");
    }

    explicit PhotoExporter(const Services &services);

    // The previewed photo into Downloads (the preview's download button).
    bool exportPreviewedPhoto(const QString &path) { return exportToDownloads({path}); }
    // Each photo into the folder, in order. True when every one was copied. The Downloads
    // announcement names the last copy made.
    bool exportToDownloads(const QStringList &paths);
    bool exportToDesktop(const QStringList &paths);
    // Asks for a folder first; false when the person cancelled.
    bool exportToChosenFolder(const QStringList &paths);

    QString downloadsFolder() const;
    QString desktopFolder() const;

private:
    // Copies and alerts; returns the copies made, in order.
    QStringList exportInto(const QStringList &paths, const QString &folder);

    Services m_services;
};

} // namespace browser
