#pragma once

#include "browser/status/SheetController.h"

#include <QString>

#include <functional>

class QCheckBox;

namespace browser {

// A warning-style alert shown as a sheet over one window: an icon, a message, an informative
// text, a default button and another button, and optionally a "Do not ask again" checkbox. The
// sheet blocks its window only; its answer arrives through the completion step once, when a
// button is pressed or Escape (which counts as the other button) ends it.
//
// The widgets carry fixed object names for tests and screenshots: "alertMessage",
// "alertInformativeText", "alertDefaultButton", "alertOtherButton", "alertSuppressionButton".
// Main thread only.
class AlertSheetController : public SheetController
{
    Q_OBJECT
public:
    // What the sheet says; the texts are shown as they are (already looked up).
    struct Content
    {
        QString messageText;
        QString informativeText;
        QString defaultButtonTitle;
        QString otherButtonTitle;
        bool showsSuppressionButton = false;
    };

    enum class Response { DefaultButton, OtherButton };
    using Completion = std::function<void(Response response, bool suppressionButtonChecked)>;

    explicit AlertSheetController(QObject *parent = nullptr);

    // Shows the sheet over `window`. False (and no completion) when a sheet of this controller
    // is shown already or `window` is null.
    bool beginSheet(QWidget *window, const Content &content, Completion completion);
};

} // namespace browser
