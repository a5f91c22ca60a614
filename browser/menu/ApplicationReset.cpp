/*
 * Carries out the reset in a fixed order: the confirmation sheet, the caller's deletion of the
 * index, removal and writing of the preferences, a closing alert, then terminateRequested. The
 * m_resetting flag stops a second reset from starting while one runs; fail() lowers it again,
 * while success leaves it raised until the application ends.
 */
#include "browser/menu/ApplicationReset.h"

#include "browser/settings/UserDefaults.h"
#include "browser/status/StatusLook.h"
#include "browser/window/AlertPresenter.h"

#include <QPointer>

namespace browser {

ApplicationReset::ApplicationReset(UserDefaults &defaults, AlertPresenter &alerts,
                                   ClearIndex clearIndex, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_alerts(alerts)
    , m_clearIndex(std::move(clearIndex))
    , m_sheet(this)
{}

void ApplicationReset::askToReset(QWidget *window)
{
    // While a reset runs, no second sheet opens.
    if (m_resetting)
        return;
    AlertSheetController::Content content;
    content.messageText = StatusLook::text(QStringLiteral("resetAppAlertTitle"));
    content.informativeText = StatusLook::text(QStringLiteral("resetAppAlertText"));
    content.defaultButtonTitle = StatusLook::text(QStringLiteral("resetAppAlertConfirm"));
    content.otherButtonTitle = StatusLook::text(QStringLiteral("resetAppAlertCancel"));
    // The sheet answers later; the guard drops the answer if this object was destroyed in the
    // meantime.
    QPointer<ApplicationReset> self(this);
    m_sheet.beginSheet(window, content, [self](AlertSheetController::Response response, bool) {
        if (self && response == AlertSheetController::Response::DefaultButton)
            self->reset();
    });
}

void ApplicationReset::reset()
{
    if (m_resetting)
        return;
    // Raised before the deletion starts, since its callback may come at any time and reset() must
    // refuse a repeat until then.
    m_resetting = true;
    QPointer<ApplicationReset> self(this);
    // The guard skips indexCleared when this object is gone before the deletion answers.
    m_clearIndex([self](const QString &failure) {
        if (self)
            self->indexCleared(failure);
    });
}

void ApplicationReset::indexCleared(const QString &failure)
{
    if (!failure.isEmpty()) {
        // Nothing else is touched: the preferences stay as they are.
        fail(QStringLiteral("resetIndexFailedTitle"), failure);
        return;
    }
    // The preferences are touched only after the index is gone, and the terminate request is
    // emitted only after the closing alert call returns.
    m_defaults.removeAllKeys();
    if (!m_defaults.synchronize()) {
        fail(QStringLiteral("resetPreferencesFailedTitle"),
             StatusLook::text(QStringLiteral("resetPreferencesFailedReason"))
                 .arg(m_defaults.filePath()));
        return;
    }
    m_alerts.runInformationalAlert(QStringLiteral("resetAppCompleteAlertTitle"),
                                   QStringLiteral("resetAppCompleteAlertText"),
                                   QStringLiteral("resetAppCompleteAlertConfirm"));
    emit terminateRequested();
}

void ApplicationReset::fail(const QString &messageKey, const QString &reason)
{
    m_resetting = false;
    // Example: the reason "Disk full" becomes "Disk full", a blank line, then the advice; the same
    // text goes to the warning and to resetFailed.
    const QString text =
        reason + QStringLiteral("\n\n") + StatusLook::text(QStringLiteral("resetFailedAdvice"));
    m_alerts.runWarningAlert(StatusLook::text(messageKey), text);
    emit resetFailed(text);
}

} // namespace browser
