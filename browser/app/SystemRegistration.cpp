/*
 * Builds the browser's desktop entry from the bundle path and hands it, with a bus service file,
 * to the desktop integration, then refreshes the launch agent away from the main thread. run()
 * derives both registrations from one browserEntry() call, so the entry and the service file name
 * the same executable.
 */
#include "browser/app/SystemRegistration.h"

#include "agent/GFLaunchAgentHelper.h"
#include "platform/DesktopIntegration.h"

#include <QtConcurrent>

namespace browser {

SystemRegistration::SystemRegistration(platform::DesktopIntegration &desktop, QString bundlePath)
    : m_desktop(desktop)
    , m_bundlePath(std::move(bundlePath))
{}

platform::DesktopEntry SystemRegistration::browserEntry(const QString &bundlePath)
{
    platform::DesktopEntry entry;
    entry.id = QStringLiteral("me.tessaly.glimmerfold");
    entry.name = QStringLiteral("Glimmerfold");
    entry.genericName = QStringLiteral("Photo Browser");
    entry.comment = QStringLiteral("Browse the photos of your photo folder, newest first");
    entry.executable = bundlePath + QStringLiteral("/Contents/MacOS/Glimmerfold");
    entry.iconPath = bundlePath + QStringLiteral("/Contents/Resources/Glimmerfold.svg");
    entry.categories = {QStringLiteral("Graphics"), QStringLiteral("Photography"),
                        QStringLiteral("Viewer")};
    entry.mimeTypes = {QStringLiteral("x-scheme-handler/glimmerfold")};
    return entry;
}

QFuture<bool> SystemRegistration::run()
{
    if (m_bundlePath.isEmpty())
        return QtFuture::makeReadyFuture(false);
    const platform::DesktopEntry entry = browserEntry(m_bundlePath);
    m_desktop.install(entry);
    // The service file starts the executable that the entry launches, so a browser the bus starts
    // is the one the desktop knows.
    m_desktop.installBusService(busName(), entry.executable);
    // Only the refresh runs on the worker. The lambda captures nothing, so it does not depend on
    // this registration still existing.
    return QtConcurrent::run([] { return agent::GFLaunchAgentHelper::refreshLaunchAgent(); });
}

} // namespace browser
