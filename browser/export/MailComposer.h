#pragma once

#include <QString>
#include <QStringList>

namespace browser {

class AlertPresenter;

// Starts a new e-mail with photos attached, in the person's e-mail program, through the desktop's
// "xdg-email" tool: one "--attach FILE" pair per photo, passed as separate arguments (never as
// shell text, so no file name can become a command). When the tool cannot be started, an alert
// says so and what to do. Main thread only; the alert presenter must outlive the composer.
class MailComposer
{
public:
    // `tool` is the program to run; "xdg-email" found on the search path when empty.
    explicit MailComposer(AlertPresenter &alerts, const QString &tool = QString());

    // The arguments given to the tool for these files.
    static QStringList argumentsForFiles(const QStringList &paths);

    // Opens a new e-mail with the files attached; false (after the alert) when that failed.
    // Nothing happens without files.
    bool sendItemsByMail(const QStringList &paths);
    bool sendItemByMail(const QString &path) { return sendItemsByMail({path}); }

private:
    AlertPresenter &m_alerts;
    QString m_tool;
};

} // namespace browser
