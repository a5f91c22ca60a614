#pragma once

#include <QString>

namespace browser {

// Shows the application's alerts; the window code implements it. Texts are given as keys of the
// "UI" string table, which the implementation looks up. Main thread only.
class AlertPresenter
{
public:
    virtual ~AlertPresenter() = default;

    // Runs an informational alert application-modally and returns when its one button is pressed.
    virtual void runInformationalAlert(const QString &titleKey, const QString &informativeTextKey,
                                       const QString &buttonKey) = 0;

    // Runs a warning alert application-modally with texts that are already looked up (they name
    // files or folders), and an "OK" button; returns when it is pressed.
    virtual void runWarningAlert(const QString &messageText, const QString &informativeText) = 0;
};

} // namespace browser
