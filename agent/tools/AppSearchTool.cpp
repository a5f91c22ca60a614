// glimmerfold-app-search [kind:application] NAME
//
// Prints the bundle path of every installed application whose name contains NAME (ignoring case),
// one per line, from the desktop entries the desktop knows. The bundle path of an application that
// runs from an application bundle is the bundle folder; otherwise it is the program's path.

// GIO's headers use names that Qt defines as macros; include them first.
#include <gio/gio.h>

#include "platform/BundleLocations.h"
#include "platform/XdgDirectories.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

#include <cstdio>

int main(int argc, char *argv[])
{
    platform::XdgDirectories::ignoreRelativePaths();
    QCoreApplication app(argc, argv);
    QString needle;
    for (const QString &argument : app.arguments().mid(1)) {
        if (argument.startsWith(QLatin1String("kind:")))
            continue; // only applications are indexed here
        needle = argument;
    }
    if (needle.isEmpty())
        return 0;

    QSet<QString> printed;
    GList *all = g_app_info_get_all();
    for (GList *item = all; item; item = item->next) {
        auto *info = static_cast<GAppInfo *>(item->data);
        const QString name = QString::fromUtf8(g_app_info_get_name(info));
        if (!name.contains(needle, Qt::CaseInsensitive))
            continue;
        const char *executable = g_app_info_get_executable(info);
        if (!executable)
            continue;
        char *resolved = g_find_program_in_path(executable);
        const QString program = QString::fromUtf8(resolved ? resolved : executable);
        g_free(resolved);
        const QString bundle = platform::BundleLocations::bundlePathForExecutable(program);
        const QString path = bundle.isEmpty() ? program : bundle;
        if (!printed.contains(path)) {
            printed.insert(path);
            std::printf("%s\n", path.toUtf8().constData());
        }
    }
    g_list_free_full(all, g_object_unref);
    return 0;
}
