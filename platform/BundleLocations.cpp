/*
 * Derives the bundle folder from an executable path and finds helper tools inside it.
 */
#include "platform/BundleLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

QString BundleLocations::bundlePath()
{
    return bundlePathForExecutable(QCoreApplication::applicationFilePath());
}

QString BundleLocations::bundlePathForExecutable(const QString &executablePath)
{
    // <bundle>/Contents/MacOS/<executable>
    const QString path =
        QDir::cleanPath(QFileInfo(executablePath).absolutePath() + QStringLiteral("/../.."));
    return path.endsWith(QLatin1String(".app")) ? path : QString();
}

QString BundleLocations::helperToolPath(const QString &name)
{
    const QString bundle = bundlePath();
    if (bundle.isEmpty())
        return {};
    // The bundle's own Helpers folder is tried first, then the nested bundle's; the first
    // executable candidate wins.
    for (const QString &candidate :
         {QStringLiteral("%1/Contents/Helpers/%2").arg(bundle, name),
          QStringLiteral("%1/Contents/Library/LaunchServices/Freshframes.app/Contents/Helpers/%2")
              .arg(bundle, name)}) {
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
    return {};
}

} // namespace platform
