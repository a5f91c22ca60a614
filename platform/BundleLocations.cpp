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
    QDir folder = QFileInfo(executablePath).absoluteDir(); // Contents/MacOS
    if (!folder.cdUp() || !folder.cdUp())                  // the bundle
        return {};
    const QString path = folder.absolutePath();
    return path.endsWith(QLatin1String(".app")) ? path : QString();
}

QString BundleLocations::helperToolPath(const QString &name)
{
    const QString bundle = bundlePath();
    if (bundle.isEmpty())
        return {};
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
