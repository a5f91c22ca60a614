// GIO's headers use names that Qt defines as macros; include them first.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/GioApplicationRegistry.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Deleter that lets GObjectPointer release the GIO object it owns; an empty pointer is skipped.
template<typename T>
struct GObjectUnref
{
    void operator()(T *object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template<typename T>
using GObjectPointer = std::unique_ptr<T, GObjectUnref<T>>;

struct GFree
{
    void operator()(void *memory) const { g_free(memory); }
};
using GCharPointer = std::unique_ptr<char, GFree>;

// Maps a null C string to a null QString, so GIO getters that return nothing need no separate
// check.
QString fromUtf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// A themed icon tries its names in order and takes the first one the current theme has; for names
// ["image-viewer", "image-x-generic"] it falls to the second when the theme lacks the first. A
// file icon loads from its local path. Any other kind is turned into a string, read as a file when
// absolute and as a theme name otherwise. A null or unmatched icon gives a null QIcon.
QIcon iconFor(GIcon *icon)
{
    if (!icon)
        return {};
    if (G_IS_THEMED_ICON(icon)) {
        const gchar *const *names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        for (; names && *names; ++names) {
            const QIcon themed = QIcon::fromTheme(QString::fromUtf8(*names));
            if (!themed.isNull())
                return themed;
        }
        return {};
    }
    if (G_IS_FILE_ICON(icon)) {
        const GCharPointer path(g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon))));
        return path ? QIcon(QString::fromUtf8(path.get())) : QIcon();
    }
    const GCharPointer text(g_icon_to_string(icon));
    const QString name = fromUtf8(text.get());
    return QFileInfo(name).isAbsolute() ? QIcon(name) : QIcon::fromTheme(name);
}

// True for an argument that stands for the files or other launch data ("%f", "--file=%U" ...).
bool holdsFieldCode(const char *argument)
{
    for (const char *c = argument; *c; ++c) {
        // A code inside a longer argument counts too: "--file=%U" is true, "100%" is false. The
        // c[1] test is needed because strchr also finds the terminating null, so a trailing '%'
        // would otherwise match.
        if (c[0] == '%' && c[1] && std::strchr("fFuUdDnNickvm", c[1]))
            return true;
    }
    return false;
}

// The program's absolute path and its fixed arguments, one per line.
QString commandOf(GAppInfo *info)
{
    // The command line is split as a shell would split it. Without one, or when it cannot be
    // parsed, the result falls back to the executable alone. For "gimp --new %U", with gimp found
    // in /usr/bin, the result is "/usr/bin/gimp\n--new".
    const char *line = g_app_info_get_commandline(info);
    gchar **argv = nullptr;
    if (!line || !g_shell_parse_argv(line, nullptr, &argv, nullptr))
        return fromUtf8(g_app_info_get_executable(info));
    QStringList parts;
    for (gchar **argument = argv; *argument; ++argument) {
        if (argument == argv) {
            const GCharPointer found(g_find_program_in_path(*argument));
            // A program that cannot be found in PATH keeps its name as written.
            parts << fromUtf8(found ? found.get() : *argument);
        } else if (!holdsFieldCode(*argument)) {
            parts << QString::fromUtf8(*argument);
        }
    }
    // Freed only on this path; the fallback return happens before argv is set.
    g_strfreev(argv);
    return parts.join(QLatin1Char('\n'));
}

ApplicationInfo infoFor(GAppInfo *info)
{
    ApplicationInfo application;
    application.id = fromUtf8(g_app_info_get_id(info));
    // Only entries backed by a desktop file have a path; others keep it empty.
    if (G_IS_DESKTOP_APP_INFO(info))
        application.path = fromUtf8(g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info)));
    application.name = fromUtf8(g_app_info_get_display_name(info));
    application.command = commandOf(info);
    application.icon = iconFor(g_app_info_get_icon(info));
    return application;
}

// The type is first read from the file through GIO. When that query fails, for a missing or
// unreadable file, it is guessed from the name.
QString contentTypeOf(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    GObjectPointer<GFile> file(g_file_new_for_path(name.constData()));
    GObjectPointer<GFileInfo> info(g_file_query_info(file.get(),
                                                     G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                     G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (info) {
        if (const char *type = g_file_info_get_content_type(info.get()))
            return QString::fromUtf8(type);
    }
    // An unreadable file is typed by its name.
    const GCharPointer guessed(g_content_type_guess(name.constData(), nullptr, 0, nullptr));
    return fromUtf8(guessed.get());
}

} // namespace

std::unique_ptr<ApplicationRegistry> ApplicationRegistry::create()
{
    return std::make_unique<GioApplicationRegistry>();
}

QList<ApplicationInfo> GioApplicationRegistry::applicationsForFile(const QString &path) const
{
    const QString type = contentTypeOf(path);
    // Without a content type no handler can be looked up, so the list is empty.
    if (type.isEmpty())
        return {};
    const QByteArray typeName = type.toUtf8();
    QList<ApplicationInfo> applications;
    // The default handler goes first. It can appear again among all handlers below, so the list
    // may hold it twice.
    if (GObjectPointer<GAppInfo> preferred{
            g_app_info_get_default_for_type(typeName.constData(), FALSE)})
        applications << infoFor(preferred.get());
    GList *all = g_app_info_get_all_for_type(typeName.constData());
    for (GList *entry = all; entry; entry = entry->next)
        applications << infoFor(G_APP_INFO(entry->data));
    // The list owns one reference per element; infoFor has already copied what it needs, so all of
    // them are released here.
    g_list_free_full(all, g_object_unref);
    return applications;
}

// Only applications that should be shown in menus are kept, sorted by display name in the user's
// locale order.
QList<ApplicationInfo> GioApplicationRegistry::allApplications() const
{
    QList<ApplicationInfo> applications;
    GList *all = g_app_info_get_all();
    for (GList *entry = all; entry; entry = entry->next) {
        GAppInfo *info = G_APP_INFO(entry->data);
        if (g_app_info_should_show(info))
            applications << infoFor(info);
    }
    g_list_free_full(all, g_object_unref);
    std::sort(applications.begin(), applications.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return applications;
}

bool GioApplicationRegistry::openFiles(const QStringList &paths,
                                       const QString &applicationPath) const
{
    // With nothing to open, success is reported without reading the entry.
    if (paths.isEmpty())
        return true;
    const QByteArray entry = QFile::encodeName(applicationPath);
    GObjectPointer<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(entry.constData()));
    if (!info) {
        qWarning("Cannot open the photos: %s is not an application's desktop entry",
                 entry.constData());
        return false;
    }
    GList *files = nullptr;
    for (const QString &path : paths)
        files = g_list_append(files, g_file_new_for_path(QFile::encodeName(path).constData()));
    GError *error = nullptr;
    // GIO puts every file into one command line where the entry takes several (%F, %U) and
    // starts the program once per file otherwise.
    const bool launched = g_app_info_launch(G_APP_INFO(info.get()), files, nullptr, &error);
    g_list_free_full(files, g_object_unref);
    if (error) {
        qWarning("Cannot open the photos with %s: %s", entry.constData(), error->message);
        g_error_free(error);
    }
    return launched;
}

} // namespace platform
