/*
 * Lets the person choose the photo folder, checks it off the main thread and stores it in the
 * preferences. chooseFolder asks for a path and hands it to useFolder, which runs the check on a
 * pool of its own under a timeout; checked() turns the outcome into storing, a confirmation sheet
 * or a warning, and store() writes the preference and emits photoFolderChosen. m_busy stays raised
 * from the start of a check until its outcome is settled, and any request in between is ignored.
 */
#include "browser/menu/PhotoFolderChooser.h"

#include "browser/settings/UserDefaults.h"
#include "browser/status/StatusLook.h"
#include "browser/window/AlertPresenter.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

namespace browser {

namespace {

// A pool of its own: a check stuck on a drive that does not answer never takes a thread that
// other work waits for, and nobody waits for it at exit.
QThreadPool &checkPool()
{
    static auto *pool = new QThreadPool; // lives until the process ends
    return *pool;
}

QString shown(const QString &path)
{
    // Example: cleanPath turns "/a//b/" into "/a/b"; native separators then change how it is
    // shown, not what it means.
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

} // namespace

PhotoFolderChooser::PhotoFolderChooser(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // Without a check given, the standard PhotoFolderCheck::check is used.
    if (!m_services.check)
        m_services.check = &PhotoFolderCheck::check;
}

photolibrary::PhotoFolder PhotoFolderChooser::currentFolder() const
{
    const QString path =
        m_services.defaults.stringForKey(photolibrary::PhotoFolder::preferenceKey());
    // Anything stored that does not start with '/' falls back to the standard folder.
    return path.startsWith(QLatin1Char('/')) ? photolibrary::PhotoFolder::chosen(path)
                                             : photolibrary::PhotoFolder::standard();
}

void PhotoFolderChooser::chooseFolder(QWidget *window)
{
    // A request during a check, or without a folder dialog, changes nothing.
    if (m_busy || !m_services.chooseFolder)
        return;
    const photolibrary::PhotoFolder current = currentFolder();
    const QString start =
        current.layout == photolibrary::PhotoFolder::Layout::Tree ? current.path : m_services.home;
    const QString path = m_services.chooseFolder(window, start);
    if (!path.isEmpty())
        useFolder(path, window);
}

void PhotoFolderChooser::useFolder(const QString &path, QWidget *window)
{
    if (m_busy)
        return;
    m_busy = true;
    // Restored once in checked(), which runs exactly once per check: either on finishing or on the
    // timeout.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Copies are captured so the worker thread never touches this object.
    const auto check = m_services.check;
    const QString home = m_services.home;
    const QFuture<PhotoFolderCheck::Outcome> future =
        QtConcurrent::run(&checkPool(), [check, path, home] { return check(path, home); });
    auto *watcher = new QFutureWatcher<PhotoFolderCheck::Outcome>(this);
    auto *timeout = new QTimer(watcher);
    timeout->setSingleShot(true);
    QPointer<QWidget> target(window);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, timeout, path, target] {
        // Stopping the timeout keeps its handler from reporting a second outcome.
        timeout->stop();
        watcher->deleteLater();
        checked(path, watcher->result(), target);
    });
    // The check may never return; its thread is left to it and its answer ignored.
    connect(timeout, &QTimer::timeout, this, [this, watcher, path, target] {
        // Cuts the finished handler, so a late answer from the check reaches nothing; the timer
        // dies with the watcher.
        watcher->disconnect(this);
        watcher->deleteLater();
        checked(path, PhotoFolderCheck::Outcome::Unavailable, target);
    });
    watcher->setFuture(future);
    // checkTimeout is in milliseconds; a check slower than that counts as Unavailable.
    timeout->start(m_services.checkTimeout);
}

void PhotoFolderChooser::checked(const QString &path, PhotoFolderCheck::Outcome outcome,
                                 QWidget *window)
{
    QApplication::restoreOverrideCursor();
    // Emitted for every outcome, before it is acted on.
    emit folderChecked(path, outcome);
    switch (outcome) {
    case PhotoFolderCheck::Outcome::Usable:
        m_busy = false;
        store(path);
        return;
    // m_busy stays raised while the sheet is open, so no second choice starts; the folder is
    // stored only on the first button.
    case PhotoFolderCheck::Outcome::VeryBroad: {
        const AlertSheetController::Content content{
            StatusLook::text(QStringLiteral("photoFolderVeryBroadTitle")).arg(shown(path)),
            StatusLook::text(QStringLiteral("photoFolderVeryBroad")).arg(shown(path)),
            StatusLook::text(QStringLiteral("photoFolderVeryBroadConfirm")),
            StatusLook::text(QStringLiteral("photoFolderVeryBroadCancel")),
        };
        const bool shownSheet = m_sheet.beginSheet(
            window, content, [this, path](AlertSheetController::Response response, bool) {
                m_busy = false;
                if (response == AlertSheetController::Response::DefaultButton)
                    store(path);
            });
        if (!shownSheet) // no window to ask over: nothing changes
            m_busy = false;
        return;
    }
    default:
        m_busy = false;
        // Every other outcome warns with the text for that outcome and the folder's path, and
        // stores nothing.
        m_services.alerts.runWarningAlert(
            StatusLook::text(QStringLiteral("photoFolderProblemTitle")),
            StatusLook::text(PhotoFolderCheck::textKey(outcome)).arg(shown(path)));
        return;
    }
}

void PhotoFolderChooser::store(const QString &path)
{
    const photolibrary::PhotoFolder folder = photolibrary::PhotoFolder::chosen(path);
    // Choosing the folder already in use writes and emits nothing.
    if (folder == currentFolder())
        return;
    const QString key = photolibrary::PhotoFolder::preferenceKey();
    // Kept so a failed write can put the old value back.
    const QVariant before = m_services.defaults.objectForKey(key);
    m_services.defaults.setValue(key, folder.path);
    if (!m_services.defaults.synchronize()) {
        // The agent reads the folder from the file: without it the two programs would disagree.
        m_services.defaults.setValue(key, before);
        m_services.alerts.runWarningAlert(
            StatusLook::text(QStringLiteral("photoFolderProblemTitle")),
            StatusLook::text(QStringLiteral("photoFolderNotStored"))
                .arg(shown(m_services.defaults.filePath())));
        return;
    }
    // Emitted only once the preference is on disk.
    emit photoFolderChosen(folder);
}

} // namespace browser
