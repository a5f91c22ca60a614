#pragma once

#include <QString>

namespace platform {

// Where the running program sits in its application bundle.
class BundleLocations
{
public:
    // The bundle of the running program: the folder three levels above its executable when that
    // folder's name ends in ".app"; empty otherwise.
    static QString bundlePath();
    static QString bundlePathForExecutable(const QString &executablePath);

    // A helper tool that ships in the agent's bundle ("Contents/Helpers/<name>"), found from
    // either program: the agent looks in its own bundle, the browser in the agent bundle inside
    // its own. Empty when the program does not run from a bundle.
    static QString helperToolPath(const QString &name);
};

} // namespace platform
