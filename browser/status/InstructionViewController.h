#pragma once

#include "browser/window/GFAppWindow.h"

#include <QObject>
#include <QPointer>

namespace browser {

class SheetWindow;

// The one-time instruction sheet: what Glimmerfold does and how to move around in it, with the
// title "instructionTitle", the text "instruction" and the close button "closeInstructions". The
// close button is the sheet's default button, so Return closes the sheet; Escape closes it too.
// Closing ends the sheet, orders its window out and emits sheetEnded() once. Main thread only.
class InstructionViewController : public QObject
{
    Q_OBJECT
public:
    explicit InstructionViewController(QObject *parent = nullptr);
    ~InstructionViewController() override;

    // Shows the sheet over `window`, modal to that window only. Does nothing when a sheet is
    // shown already or `window` is null.
    void beginSheet(QWidget *window);
    bool isSheetShown() const;

    // The look of the sheet; kept for sheets begun later.
    void setAppearance(GFAppWindow::Appearance appearance);

    // The sheet's window while one is shown, else null. For the window's owner and for tests.
    QWidget *sheetWindow() const;

signals:
    void sheetEnded();

private:
    void sheetDidEnd();

    QPointer<SheetWindow> m_sheet;
    GFAppWindow::Appearance m_appearance = GFAppWindow::Appearance::Aqua;
};

} // namespace browser
