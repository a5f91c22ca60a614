// GIO's headers use names that Qt defines as macros; include them first.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/GioDesktopIntegration.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

// Hands the tool that refreshes the applications database to the GIO implementation.
std::unique_ptr<DesktopIntegration> DesktopIntegration::create(const QString &updateDatabaseTool)
{
    return std::make_unique<GioDesktopIntegration>(updateDatabaseTool);
}

GioDesktopIntegration::GioDesktopIntegration(QString updateDatabaseTool)
    : m_updateDatabaseTool(std::move(updateDatabaseTool))
{}

// The entry goes to the user's writable applications folder as "<id>.desktop"; the id
// "org.example.Photos" gives ".../applications/org.example.Photos.desktop".
QString GioDesktopIntegration::entryPath(const QString &id) const
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) +
           QLatin1Char('/') + id + QStringLiteral(".desktop");
}

// D-Bus looks for activation files in "dbus-1/services" under the user's data folder, named after
// the bus name.
QString GioDesktopIntegration::busServicePath(const QString &busName) const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/dbus-1/services/") + busName + QStringLiteral(".service");
}

QString DesktopIntegration::busServiceText(const QString &busName, const QString &executable)
{
    // Two layers: the bus splits Exec= as a shell would, without running one (in single quotes
    // everything is literal; a quote itself is closed, escaped and reopened), and the file's own
    // format reads a backslash as the start of an escape, so every backslash is doubled.
    QString exec = executable;
    // Traced for "/opt/a'b": quoting gives "'/opt/a'\''b'", and doubling the backslash gives
    // "'/opt/a'\\''b'".
    exec.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    exec = QLatin1Char('\'') + exec + QLatin1Char('\'');
    exec.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n").arg(busName, exec);
}

bool GioDesktopIntegration::installBusService(const QString &busName, const QString &executable)
{
    // One line per key: a path with a line break in it cannot be written.
    if (executable.contains(QLatin1Char('\n')) || executable.contains(QLatin1Char('\r'))) {
        qWarning("Cannot name %s in a bus service file: it holds a line break",
                 qPrintable(executable));
        return false;
    }
    // writeFile creates the services folder when it is missing.
    return writeFile(busServicePath(busName), busServiceText(busName, executable).toUtf8());
}

// Missing folders are created first. QSaveFile writes to a temporary file and replaces the target
// only at commit, so a failed write leaves any earlier file as it was. Every failure is logged and
// returns false.
bool GioDesktopIntegration::writeFile(const QString &path, const QByteArray &contents)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        qWarning("Cannot create the folder %s", qPrintable(folder));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) < 0 || !file.commit()) {
        qWarning("Cannot write %s: %s", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

// The order matters: the entry must exist before makeDefaultHandler reads it back. A failing
// database refresh or default only logs a warning; install still returns true once the file is
// written.
bool GioDesktopIntegration::install(const DesktopEntry &entry)
{
    const QString path = entryPath(entry.id);
    const QString folder = QFileInfo(path).absolutePath();
    if (!writeFile(path, entry.text().toUtf8()))
        return false;
    updateDatabase(folder);
    for (const QString &mimeType : entry.mimeTypes)
        makeDefaultHandler(path, mimeType);
    return true;
}

// Runs the tool with the folder as its only argument and passes its error output through. It waits
// up to 5 s for the start and 10 s for the end, and kills it after that. No outcome is reported
// back; each failure only logs.
void GioDesktopIntegration::updateDatabase(const QString &folder) const
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(m_updateDatabaseTool, {folder});
    if (!tool.waitForStarted(5000)) {
        qWarning("Cannot run %s: %s", qPrintable(m_updateDatabaseTool),
                 qPrintable(tool.errorString()));
        return;
    }
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        // After the kill, this short wait lets the process be reaped before the QProcess object is
        // destroyed.
        tool.waitForFinished(1000);
        qWarning("%s did not finish in time", qPrintable(m_updateDatabaseTool));
        return;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        qWarning("%s failed for %s", qPrintable(m_updateDatabaseTool), qPrintable(folder));
}

// The entry is read back from the file written by install. The reference created here is released
// on every path that reaches it.
void GioDesktopIntegration::makeDefaultHandler(const QString &entryFile, const QString &mimeType)
{
    GDesktopAppInfo *info = g_desktop_app_info_new_from_filename(entryFile.toUtf8().constData());
    if (!info) {
        qWarning("Cannot read the desktop entry %s", qPrintable(entryFile));
        return;
    }
    GError *error = nullptr;
    if (!g_app_info_set_as_default_for_type(G_APP_INFO(info), mimeType.toUtf8().constData(),
                                            &error)) {
        qWarning("Cannot make %s the handler of %s: %s", qPrintable(entryFile),
                 qPrintable(mimeType), error ? error->message : "unknown error");
    }
    if (error)
        g_error_free(error);
    g_object_unref(info);
}

} // namespace platform
