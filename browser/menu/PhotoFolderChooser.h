#pragma once

#include "browser/settings/PhotoFolderCheck.h"
#include "browser/status/AlertSheetController.h"
#include "photolibrary/PhotoFolder.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

namespace browser {

class AlertPresenter;
class UserDefaults;

// Lets a person choose the photo folder: the desktop's folder chooser, then a check of the folder
// off the main thread (a drive that does not answer within `checkTimeout` counts as unavailable,
// and the window never waits for it), then either a warning that says what is wrong and what to
// do, a question first when the folder is the whole home folder or above it, or the change: the
// folder is stored as "PhotoFolder", the preferences are written at once, and photoFolderChosen()
// is emitted. Choosing the folder in use changes nothing; a refused folder leaves the one in use
// and its index as they are.
//
// Main thread only. The preferences and the alert presenter must outlive the chooser.
class PhotoFolderChooser : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        UserDefaults &defaults;
        AlertPresenter &alerts;
        // Asks the person for a folder over `window`, starting at `start`; empty when cancelled.
        std::function<QString(QWidget *window, const QString &start)> chooseFolder;
        // The person's home folder, for the question about very broad folders.
        QString home;
        // Runs the check; by default PhotoFolderCheck::check.
        std::function<PhotoFolderCheck::Outcome(const QString &path, const QString &home)> check =
            {};
        std::chrono::milliseconds checkTimeout{3000};
    };

    explicit PhotoFolderChooser(Services services, QObject *parent = nullptr);

    // The folder in use as the preferences name it.
    photolibrary::PhotoFolder currentFolder() const;
    // Shows the folder chooser over `window` and goes on as above. Nothing happens while an
    // earlier choice is still being checked or asked about.
    void chooseFolder(QWidget *window);
    // Goes on with `path` as if the person had chosen it.
    void useFolder(const QString &path, QWidget *window);
    bool isBusy() const { return m_busy; }

    AlertSheetController &sheetController() { return m_sheet; }

signals:
    void photoFolderChosen(const photolibrary::PhotoFolder &folder);
    // The check of `path` ended with this outcome (also when a warning followed).
    void folderChecked(const QString &path, PhotoFolderCheck::Outcome outcome);

private:
    void checked(const QString &path, PhotoFolderCheck::Outcome outcome, QWidget *window);
    void store(const QString &path);

    Services m_services;
    AlertSheetController m_sheet;
    bool m_busy = false;
};

} // namespace browser
