#pragma once

#include "browser/window/AlertPresenter.h"

#include <QPointer>
#include <QWidget>

namespace browser {

// Alerts as message boxes over the main window (or on their own while there is none), their
// texts from the "UI" string table. Main thread only.
class MessageBoxAlertPresenter final : public AlertPresenter
{
public:
    explicit MessageBoxAlertPresenter(QWidget *window = nullptr);

    void runInformationalAlert(const QString &titleKey, const QString &informativeTextKey,
                               const QString &buttonKey) override;
    void runWarningAlert(const QString &messageText, const QString &informativeText) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace browser
