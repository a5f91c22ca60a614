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

std::unique_ptr<DesktopIntegration> DesktopIntegration::create(const QString &updateDatabaseTool)
{
    return std::make_unique<GioDesktopIntegration>(updateDatabaseTool);
}

GioDesktopIntegration::GioDesktopIntegration(QString updateDatabaseTool)
    : m_updateDatabaseTool(std::move(updateDatabaseTool))
{}

QString GioDesktopIntegration::entryPath(const QString &id) const
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) +
           QLatin1Char('/') + id + QStringLiteral(".desktop");
}

bool GioDesktopIntegration::install(const DesktopEntry &entry)
{
    const QString path = entryPath(entry.id);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        qWarning("Cannot create the applications folder %s", qPrintable(folder));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(entry.text().toUtf8()) < 0 ||
        !file.commit()) {
        qWarning("Cannot write the desktop entry %s: %s", qPrintable(path),
                 qPrintable(file.errorString()));
        return false;
    }
    updateDatabase(folder);
    for (const QString &mimeType : entry.mimeTypes)
        makeDefaultHandler(path, mimeType);
    return true;
}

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
        tool.waitForFinished(1000);
        qWarning("%s did not finish in time", qPrintable(m_updateDatabaseTool));
        return;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        qWarning("%s failed for %s", qPrintable(m_updateDatabaseTool), qPrintable(folder));
}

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
