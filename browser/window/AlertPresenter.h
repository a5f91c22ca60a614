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
};

} // namespace browser
