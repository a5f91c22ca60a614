#pragma once

#include "browser/window/GFAppWindow.h"

#include <QObject>
#include <QPointer>

namespace browser {

class SheetWindow;

// What the controllers of sheets share: at most one sheet at a time, its look (kept for sheets
// begun later), and ordering it out. Main thread only.
class SheetController : public QObject
{
    Q_OBJECT
public:
    ~SheetController() override;

    bool isSheetShown() const;

    // The look of the sheet; kept for sheets begun later.
    void setAppearance(GFAppWindow::Appearance appearance);

    // The sheet's window while one is shown, else null. For the window's owner and for tests.
    QWidget *sheetWindow() const;

protected:
    explicit SheetController(QObject *parent);

    // A new, empty sheet over `window` named `name`, titled with the text of `titleKey`; null
    // when a sheet is shown already or `window` is null.
    SheetWindow *createSheet(QWidget *window, int preferredWidth, const QString &name,
                             const QString &titleKey);
    SheetWindow *sheet() const;
    // Hides the sheet and lets it go; false when there was none.
    bool orderOut();

private:
    QPointer<SheetWindow> m_sheet;
    GFAppWindow::Appearance m_appearance = GFAppWindow::Appearance::Aqua;
};

} // namespace browser
