/*
 * Decides whether a bundle already lies in an Applications folder and which folder a new copy goes
 * to. Paths are compared both as given and with links resolved.
 */
#include "placement/ApplicationsFolders.h"

#include "placement/PlacementEnvironment.h"

#include <QDir>
#include <QFileInfo>

namespace placement {

namespace {

bool isUnder(const QString &path, const QString &folder)
{
    // canonicalFilePath gives an empty string for a missing folder, and such a folder matches
    // nothing.
    if (folder.isEmpty())
        return false;
    const QString base = QDir::cleanPath(folder);
    // The added slash keeps "/opt/apps" from holding "/opt/apps2/x", and the root keeps its single
    // slash.
    return path.startsWith(base == QLatin1String("/") ? base : base + QLatin1Char('/'));
}

} // namespace

QString ApplicationsFolders::userFolder(const PlacementEnvironment &environment)
{
    return environment.homeFolder + QStringLiteral("/Applications");
}

bool ApplicationsFolders::holds(const PlacementEnvironment &environment, const QString &bundlePath)
{
    // As given and with links resolved, so a link into one counts too.
    const QString canonical = QFileInfo(bundlePath).canonicalFilePath();
    for (const QString &folder : {userFolder(environment), environment.localApplicationsFolder}) {
        const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
        if (isUnder(bundlePath, folder) || isUnder(canonical, canonicalFolder))
            return true;
    }
    // Last resort: any path component exactly "Applications", as in "/mnt/x/Applications/Foo.app",
    // counts.
    return bundlePath.split(QLatin1Char('/')).contains(QLatin1String("Applications"));
}

ApplicationsFolders::Destination
ApplicationsFolders::destination(const PlacementEnvironment &environment)
{
    const QFileInfo user(userFolder(environment));
    // The home folder wins only if it is a directory with at least one entry matching *.app,
    // hidden entries included.
    if (user.isDir() &&
        !QDir(user.filePath())
             .entryList({QStringLiteral("*.app")},
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
             .isEmpty())
        return {user.canonicalFilePath(), true};
    // The canonical path is empty when the machine-wide folder does not exist.
    return {QFileInfo(environment.localApplicationsFolder).canonicalFilePath(), false};
}

} // namespace placement
