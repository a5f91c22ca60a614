/*
 * Builds the launch-agent dictionary for an executable and saves it through PropertyList at a path
 * under the home folder taken from the user database; uninstalling deletes that same file.
 */
#include "agent/QRVLaunchAgentHelper.h"

#include "agent/PropertyList.h"
#include "platform/UserDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace agent {

QString QRVLaunchAgentHelper::launchAgentPlistPath(const QString &label)
{
    return QStringLiteral("%1/Library/LaunchAgents/%2.plist")
        .arg(platform::homeDirectoryFromUserDatabase(), label);
}

bool QRVLaunchAgentHelper::installUserLaunchAgentExecutableWithPath(
    const QString &executablePath, const QString &label, const QVariantMap &additionalProperties)
{
    QVariantMap plist{{QStringLiteral("Label"), label},
                      {QStringLiteral("ProgramArguments"), QStringList{executablePath}}};
    // Inserted after the defaults, so an extra "Label" key replaces the dictionary's Label, but
    // the file name still comes from `label`.
    for (auto it = additionalProperties.constBegin(); it != additionalProperties.constEnd(); ++it)
        plist.insert(it.key(), it.value());
    const QString path = launchAgentPlistPath(label);
    // A home folder of a new account has no LaunchAgents folder yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return PropertyList::write(path, plist);
}

bool QRVLaunchAgentHelper::uninstallUserLaunchAgentWithLaunchAgentIdentifier(const QString &label)
{
    return QFile::remove(launchAgentPlistPath(label));
}

} // namespace agent
