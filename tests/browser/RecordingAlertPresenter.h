#pragma once

#include "browser/window/AlertPresenter.h"

#include <QStringList>

#include <functional>

// Records each alert as "title|informative text|button" (the keys) and returns at once, as if the
// user pressed the button.
class RecordingAlertPresenter final : public browser::AlertPresenter
{
public:
    void runInformationalAlert(const QString &titleKey, const QString &informativeTextKey,
                               const QString &buttonKey) override
    {
        alerts.append(titleKey + u'|' + informativeTextKey + u'|' + buttonKey);
        if (onAlert)
            onAlert();
    }

    // Recorded as "!message|informative text" (the texts themselves).
    void runWarningAlert(const QString &messageText, const QString &informativeText) override
    {
        alerts.append(u'!' + messageText + u'|' + informativeText);
        if (onAlert)
            onAlert();
    }

    QStringList alerts;
    // Runs inside each alert, to observe the order of events.
    std::function<void()> onAlert;
};
