#pragma once

#include "browser/status/SheetController.h"

namespace browser {

// The one-time instruction sheet: what Glimmerfold does and how to move around in it, with the
// title "instructionTitle", the text "instruction" and the close button "closeInstructions". The
// close button is the sheet's default button, so Return closes the sheet; Escape closes it too.
// Closing ends the sheet, orders its window out and emits sheetEnded() once. Main thread only.
class InstructionViewController : public SheetController
{
    Q_OBJECT
public:
    explicit InstructionViewController(QObject *parent = nullptr);

    // Shows the sheet over `window`, modal to that window only. Does nothing when a sheet is
    // shown already or `window` is null.
    void beginSheet(QWidget *window);

signals:
    void sheetEnded();
};

} // namespace browser
