/*
 * Decides whether to offer the move, asks through the presenter and carries out the answer. It
 * returns Stay early when there is no bundle, the offer is suppressed, the bundle already sits in
 * an Applications folder or there is no destination folder. After a yes, BundleInstaller copies
 * the bundle, with or without administrator rights, or a running installed copy is brought forward
 * instead. On success the starting copy is removed unless it lies on a disk image, and detached
 * shell scripts relaunch the moved copy and let the image go.
 */
#include "placement/MoveToApplicationsFolder.h"

#include "placement/ApplicationsFolders.h"
#include "placement/BundleInstaller.h"
#include "placement/DiskImageLocator.h"
#include "placement/MoveOfferPresenter.h"
#include "placement/PlacementEnvironment.h"
#include "placement/RelaunchScripts.h"
#include "platform/StringTable.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace placement {

namespace {

QString text(const char *english)
{
    return platform::StringTable::text(QStringLiteral("MoveApplication"),
                                       QString::fromUtf8(english), QString());
}

bool exists(const QString &path)
{
    // QFileInfo::exists follows links and is false for a dangling one; isSymLink still counts such
    // a link as an entry in the way.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// Whether a process runs a program from inside `bundlePath`.
bool isRunning(const QString &procRoot, const QString &bundlePath)
{
    // The slash keeps a sibling such as /opt/X.app2 from matching /opt/X.app.
    const QString prefix = bundlePath + QLatin1Char('/');
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        // Only numeric entries are process ids; others, such as self, are skipped.
        entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        // The target is empty for processes whose exe link cannot be read, so they never match.
        const QString executable =
            QFileInfo(procRoot + QLatin1Char('/') + entry + QStringLiteral("/exe")).symLinkTarget();
        if (executable.startsWith(prefix))
            return true;
    }
    return false;
}

MoveOffer offerTexts(bool inHome, bool needsAuthorization, bool fromDownloads)
{
    MoveOffer offer;
    offer.message = inHome ? text("Move to Applications folder in your Home folder?")
                           : text("Move to Applications folder?");
    offer.informativeText = text("I can move myself to the Applications folder if you'd like.");
    if (needsAuthorization)
        offer.informativeText +=
            QLatin1Char(' ') + text("Note that this will require an administrator password.");
    else if (fromDownloads)
        offer.informativeText +=
            QLatin1Char(' ') + text("This will keep your Downloads folder uncluttered.");
    offer.moveButton = text("Move to Applications Folder");
    offer.doNotMoveButton = text("Do Not Move");
    offer.suppressionText = text("Do not show this message again");
    return offer;
}

bool isUnderAny(const QString &path, const QStringList &folders)
{
    for (const QString &folder : folders) {
        // cleanPath drops any trailing slash before one is appended. An empty entry is skipped
        // because it would become '/' and match every path.
        if (!folder.isEmpty() && path.startsWith(QDir::cleanPath(folder) + QLatin1Char('/')))
            return true;
    }
    return false;
}

} // namespace

MoveOutcome offerToMoveIntoApplicationsFolder(const PlacementEnvironment &environment,
                                              MoveOfferPresenter &presenter)
{
    const QString bundlePath = environment.bundlePath;
    if (bundlePath.isEmpty() || environment.isSuppressed())
        return MoveOutcome::Stay;
    if (ApplicationsFolders::holds(environment, bundlePath))
        return MoveOutcome::Stay;

    // The bundle's parent folder, resolved through links, is looked up in the mount table to tell
    // whether the bundle lies on a disk image.
    const DiskImage diskImage = DiskImageLocator::locate(
        QFileInfo(QFileInfo(bundlePath).absolutePath()).canonicalFilePath(),
        environment.mountInfoPath);
    const ApplicationsFolders::Destination destination =
        ApplicationsFolders::destination(environment);
    // Without an Applications folder there is nowhere to move to (and a path built on an empty
    // folder would name the root folder).
    if (destination.folder.isEmpty())
        return MoveOutcome::Stay;
    // For example, folder /opt and bundle /home/u/Downloads/X.app give /opt/X.app.
    const QString destinationPath =
        destination.folder + QLatin1Char('/') + QFileInfo(bundlePath).fileName();
    // Authorization is needed when the folder is not writable, or when a copy already there cannot
    // be overwritten by this user.
    const bool needsAuthorization =
        !environment.isWritable(destination.folder) ||
        (exists(destinationPath) && !environment.isWritable(destinationPath));

    const MoveOfferAnswer answer =
        presenter.runMoveOffer(offerTexts(destination.inHome, needsAuthorization,
                                          isUnderAny(bundlePath, environment.downloadsFolders)));
    if (!answer.move) {
        if (answer.suppress)
            environment.suppress();
        return MoveOutcome::Stay;
    }

    BundleInstaller::Result result = BundleInstaller::Result::Failed;
    if (needsAuthorization) {
        result = BundleInstaller::installPrivileged(bundlePath, destinationPath);
    } else if (exists(destinationPath) && isRunning(environment.procRoot, destinationPath)) {
        // The copy already installed takes over.
        environment.bringForward(destinationPath);
        return MoveOutcome::End;
    } else {
        result = BundleInstaller::installAsUser(bundlePath, destinationPath);
    }
    // A cancelled install stays silently; only a failure shows the alert.
    if (result == BundleInstaller::Result::Cancelled)
        return MoveOutcome::Stay;
    if (result == BundleInstaller::Result::Failed) {
        presenter.runMoveFailedAlert(
            text("Could not move to Applications folder"),
            text("Glimmerfold goes on from where it is now. You can move it into an Applications "
                 "folder yourself, or download it again and try once more."));
        return MoveOutcome::Stay;
    }

    // A copy on a disk image stays in place so the image can be let go. Elsewhere, if deleting the
    // copy fails, it goes to the trash instead.
    if (!diskImage.isValid() && !QDir(bundlePath).removeRecursively())
        moveToTrash(bundlePath);

    const QString shell = QStringLiteral("/bin/sh");
    // The script waits for this process id to end before it starts the moved copy's executable, so
    // returning End lets it go ahead.
    environment.startDetached(
        shell, {QStringLiteral("-c"),
                RelaunchScripts::relaunch(environment.processId,
                                          destinationPath + QStringLiteral("/Contents/MacOS/") +
                                              environment.executableName)});
    if (diskImage.isValid()) {
        QString udisksctl = QStandardPaths::findExecutable(QStringLiteral("udisksctl"));
        // When udisksctl is not found on PATH now, the bare name is left for the shell to look up
        // when the script runs.
        if (udisksctl.isEmpty())
            udisksctl = QStringLiteral("udisksctl");
        environment.startDetached(
            shell, {QStringLiteral("-c"), RelaunchScripts::detach(diskImage, udisksctl)});
    }
    return MoveOutcome::End;
}

} // namespace placement
