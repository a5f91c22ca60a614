#pragma once

#include <QString>
#include <QVariantMap>

namespace agent {

// Writes and deletes a user launch-agent property list ("~/Library/LaunchAgents/<label>.plist",
// the tilde being the home folder from the user database) for any executable. Any thread.
class QRVLaunchAgentHelper
{
public:
    static QString launchAgentPlistPath(const QString &label);

    // {"Label": label, "ProgramArguments": [path]} with `additionalProperties` merged over it,
    // written atomically. False when it could not be written.
    static bool
    installUserLaunchAgentExecutableWithPath(const QString &executablePath, const QString &label,
                                             const QVariantMap &additionalProperties = {});
    // Deletes the property list; false when there was none or it could not be deleted.
    static bool uninstallUserLaunchAgentWithLaunchAgentIdentifier(const QString &label);
};

} // namespace agent
