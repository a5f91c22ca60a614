#pragma once

#include <QString>

#include <memory>

namespace platform {

// The desktop's application registry: installed applications by identifier, and opening URLs
// with the application registered for their scheme. Any thread.
class Workspace
{
public:
    // Desktop entries and MIME associations through GIO.
    static std::unique_ptr<Workspace> create();

    virtual ~Workspace() = default;

    // The file of the installed application whose desktop entry id is `bundleIdentifier` plus
    // ".desktop", or empty when none is installed.
    virtual QString
    absolutePathForAppBundleWithIdentifier(const QString &bundleIdentifier) const = 0;
    // Opens the URL with the default handler of its scheme; false when none could be started.
    virtual bool openURL(const QString &url) const = 0;
};

} // namespace platform
