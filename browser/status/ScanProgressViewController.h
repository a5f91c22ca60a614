#pragma once

#include "browser/window/GFAppWindow.h"

#include <QObject>
#include <QPointer>

class QLabel;
class QProgressBar;

namespace browser {

class BusySpinner;
class SheetWindow;

// The sheet shown over the main window while the first scan of the photo folder runs: a heading,
// a busy spinner, the text "progressText" (a format: photos processed so far as %1, their total as
// %2) and, once the total is known, a bar that fills as the scan goes. Before any report the text
// reads with 0 and 0.
//
// The controller keeps the numbers while no sheet is shown, so a sheet begun later shows the last
// report. Main thread only.
class ScanProgressViewController : public QObject
{
    Q_OBJECT
public:
    explicit ScanProgressViewController(QObject *parent = nullptr);
    ~ScanProgressViewController() override;

    // Shows the sheet over `window`, modal to that window only, with the spinner going. Does
    // nothing when a sheet is shown already or `window` is null.
    void beginSheet(QWidget *window);
    // Ends the sheet and orders its window out; does nothing when no sheet is shown.
    void endSheet();
    bool isSheetShown() const;

    // Sets the text to the two numbers, in this order, as given (negative or loaded > total
    // included), and (re)starts the spinner. The bar shows loaded within 0...total, and only
    // while total is above 0.
    void setLoadedOfItems(int loaded, int total);

    // The look of the sheet; kept for sheets begun later.
    void setAppearance(GFAppWindow::Appearance appearance);

    // The sheet's window while one is shown, else null. For the window's owner and for tests.
    QWidget *sheetWindow() const;
    // The text the label shows, or would show in a sheet begun now.
    QString progressText() const;

private:
    void updateContent();

    QPointer<SheetWindow> m_sheet;
    QLabel *m_label = nullptr;
    QProgressBar *m_bar = nullptr;
    BusySpinner *m_spinner = nullptr;
    int m_loaded = 0;
    int m_total = 0;
    GFAppWindow::Appearance m_appearance = GFAppWindow::Appearance::Aqua;
};

} // namespace browser
