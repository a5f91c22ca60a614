/*
 * Opens a new e-mail with files attached by starting an external tool detached. The arguments are
 * built as one "--attach" pair per path. Any failure to start shows a warning alert.
 */
#include "browser/export/MailComposer.h"

#include "browser/status/StatusLook.h"
#include "browser/window/AlertPresenter.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace browser {

MailComposer::MailComposer(AlertPresenter &alerts, const QString &tool)
    : m_alerts(alerts)
    , m_tool(tool)
{}

QStringList MailComposer::argumentsForFiles(const QStringList &paths)
{
    QStringList arguments;
    for (const QString &path : paths)
        arguments << QStringLiteral("--attach") << QFileInfo(path).absoluteFilePath();
    return arguments;
}

bool MailComposer::sendItemsByMail(const QStringList &paths)
{
    // An empty list returns false without an alert.
    if (paths.isEmpty())
        return false;
    const QString tool =
        m_tool.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("xdg-email")) : m_tool;
    // Started on its own: the e-mail program outlives this window and is not waited for.
    if (!tool.isEmpty() && QProcess::startDetached(tool, argumentsForFiles(paths)))
        return true;
    m_alerts.runWarningAlert(StatusLook::text(QStringLiteral("mailFailedTitle")),
                             StatusLook::text(QStringLiteral("mailFailedText")));
    return false;
}

} // namespace browser
