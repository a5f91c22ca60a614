/*
 * Creates the portal-backed color scheme source on the session bus, shared among its holders.
 */
#include "platform/ColorSchemeSource.h"

#include "platform/PortalColorSchemeSource.h"

#include <QDBusConnection>

namespace platform {

std::shared_ptr<ColorSchemeSource> ColorSchemeSource::create()
{
    return std::make_shared<PortalColorSchemeSource>(QDBusConnection::sessionBus());
}

} // namespace platform
