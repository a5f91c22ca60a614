#pragma once

#include "browser/status/SheetController.h"

class QLabel;
class QProgressBar;

namespace browser {

class BusySpinner;

// The sheet shown over the main window while the first scan of the photo folder runs: a heading,
// a busy spinner, the text "progressText" (a format: photos processed so far as %1, their total as
// %2) and, once the total is known, a bar that fills as the scan goes. Before any report the text
// reads with 0 and 0. The person cannot dismiss the sheet; the scan's end does, with endSheet().
//
// The controller keeps the numbers while no sheet is shown, so a sheet begun later shows the last
// report. Main thread only.
class ScanProgressViewController : public SheetController
{
    Q_OBJECT
public:
    explicit ScanProgressViewController(QObject *parent = nullptr);

    // Shows the sheet over `window`, modal to that window only, with the spinner going. Does
    // nothing when a sheet is shown already or `window` is null.
    void beginSheet(QWidget *window);
    // Ends the sheet and orders its window out; does nothing when no sheet is shown.
    void endSheet();

    // Sets the text to the two numbers, in this order, as given (negative or loaded > total
    // included), and (re)starts the spinner. The bar shows loaded within 0...total, and only
    // while total is above 0.
    void setLoadedOfItems(int loaded, int total);

    // The text the label shows, or would show in a sheet begun now.
    QString progressText() const;

private:
    void updateContent();

    // The sheet's parts, valid while sheet() is.
    QLabel *m_label = nullptr;
    QProgressBar *m_bar = nullptr;
    BusySpinner *m_spinner = nullptr;
    int m_loaded = 0;
    int m_total = 0;
};

} // namespace browser
