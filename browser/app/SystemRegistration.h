#pragma once

#include "platform/DesktopEntry.h"

#include <QFuture>
#include <QString>

namespace platform {
class DesktopIntegration;
}

namespace browser {

// Makes the installed browser known to the desktop and starts its agent: the desktop entry
// "me.tessaly.glimmerfold.desktop" (launcher, icon, handler of "glimmerfold://" URLs) first,
// because the agent looks for that entry to know the browser still exists; beside it the session
// bus's service file for the browser's bus name, through which the agent's URL commands start a
// browser when none runs; then the agent's launch agent, which runs the agent at once and on
// every change of the photo folder. Main
// thread; the launch agent is refreshed on a worker thread, since the service manager may be slow.
class SystemRegistration
{
public:
    // `desktop` must outlive the registration.
    SystemRegistration(platform::DesktopIntegration &desktop, QString bundlePath);

    // The browser's desktop entry for the bundle at `bundlePath`.
    static platform::DesktopEntry browserEntry(const QString &bundlePath);
    // The name the running browser owns on the session bus (see DBusInstanceChannel).
    static QString busName() { return QStringLiteral("me.tessaly.glimmerfold"); }

    // Writes the entry and the bus service file, then refreshes the launch agent; the future tells
    // whether the agent was installed. Nothing is done (and the future is false) when the browser
    // does not run from a bundle.
    QFuture<bool> run();

private:
    platform::DesktopIntegration &m_desktop;
    QString m_bundlePath;
};

} // namespace browser
