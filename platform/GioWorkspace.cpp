// GIO's headers use names that Qt defines as macros; include them first.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/GioWorkspace.h"

namespace platform {

std::unique_ptr<Workspace> Workspace::create()
{
    return std::make_unique<GioWorkspace>();
}

// The identifier is taken as a desktop id with ".desktop" appended and looked up by GIO among the
// installed entries. The result is empty when no such entry exists or it has no file.
QString GioWorkspace::absolutePathForAppBundleWithIdentifier(const QString &bundleIdentifier) const
{
    const QByteArray desktopId = (bundleIdentifier + QStringLiteral(".desktop")).toUtf8();
    GDesktopAppInfo *info = g_desktop_app_info_new(desktopId.constData());
    if (!info)
        return {};
    const char *file = g_desktop_app_info_get_filename(info);
    const QString path = file ? QString::fromUtf8(file) : QString();
    g_object_unref(info);
    return path;
}

// Opens the URL with the default handler for its scheme. Returns GIO's result and logs GIO's
// message when it reports an error.
bool GioWorkspace::openURL(const QString &url) const
{
    GError *error = nullptr;
    const bool opened =
        g_app_info_launch_default_for_uri(url.toUtf8().constData(), nullptr, &error);
    if (error) {
        qWarning("Cannot open %s: %s", qPrintable(url), error->message);
        g_error_free(error);
    }
    return opened;
}

} // namespace platform
