#pragma once

#include "agent/QRVLaunchAgentHelper.h"

#include <QString>

namespace agent {

// Installs this product's agent: copies Freshframes.app out of the browser's bundle into the
// application-support folder "Glimmerfold", writes its launch-agent property list (watching the
// photo folder, run at load) and has the launch service unload and load it. Any thread; the tool
// runs synchronously.
class GFLaunchAgentHelper : public QRVLaunchAgentHelper
{
public:
    static QString label() { return QStringLiteral("me.tessaly.glimmerfold.glimmerfoldagent"); }
    static QString plistPath() { return launchAgentPlistPath(label()); }

    // The agent bundle inside the browser's bundle, its installed copy and that copy's executable.
    static QString bundledAgentPath();
    static QString installedAgentPath();
    static QString installedExecutablePath();

    // The launch-service tool: by default the one shipped in the agent's bundle. Tests set their
    // own.
    static QString launchServiceToolPath();
    static void setLaunchServiceToolPath(const QString &path);
    // The browser bundle the agent is copied from: by default the running program's.
    static void setBrowserBundlePath(const QString &path);

    // Runs the tool with the two arguments and returns what it printed on its standard output.
    static QString performLaunchCTLWithCommand(const QString &command,
                                               const QString &plistFilePath);
    static bool launchctlUnload();
    static bool launchctlLoad();
    static bool copyLaunchAgentToApplicationSupport();
    static bool installLaunchAgent();
    // The folders the launch agent watches for the photo folder that the preferences name: for the
    // phone's cache its folder, written with "~"; for a chosen folder that folder and the folders
    // below it where photos may lie (a path unit sees changes directly inside a watched folder
    // only), bounded, and without the names a unit file cannot hold.
    static QStringList watchPaths();
    // Brings an installed property list's watched paths up to date with the folders there are now
    // and has the launch service watch them ("rewatch"), without stopping the running agent. Does
    // nothing when no property list is installed (the agent never installs itself) or nothing
    // changed. True when the paths are up to date afterwards.
    static bool updateWatchPaths();
    static bool uninstallLaunchAgent();
    // Copy, unload, uninstall, install, load; all five always run. True when all but the unload
    // succeeded.
    static bool refreshLaunchAgent();
};

} // namespace agent
