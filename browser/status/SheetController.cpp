/*
 * Holds at most one sheet through a guarded pointer. createSheet refuses while one is held, and
 * orderOut hides it, schedules its deletion and clears the pointer, so a new sheet can be created
 * straight away.
 */
#include "browser/status/SheetController.h"

#include "browser/status/SheetWindow.h"
#include "browser/status/StatusLook.h"

namespace browser {

SheetController::SheetController(QObject *parent)
    : QObject(parent)
{}

SheetController::~SheetController()
{
    // A sheet still held is deleted now; when it is already gone the guarded pointer is null and
    // the delete does nothing.
    delete m_sheet.data();
}

SheetWindow *SheetController::createSheet(QWidget *window, int preferredWidth, const QString &name,
                                          const QString &titleKey)
{
    if (m_sheet || !window)
        return nullptr;
    m_sheet = new SheetWindow(window, preferredWidth);
    m_sheet->setObjectName(name);
    m_sheet->setWindowTitle(StatusLook::text(titleKey));
    m_sheet->setAppearance(m_appearance);
    return m_sheet;
}

bool SheetController::orderOut()
{
    if (!m_sheet)
        return false;
    m_sheet->hide();
    // Deleted later rather than now, because orderOut can run inside a handler of the sheet's own
    // finished signal.
    m_sheet->deleteLater();
    m_sheet.clear();
    return true;
}

bool SheetController::isSheetShown() const
{
    // A sheet created but not yet shown counts as not shown.
    return m_sheet && m_sheet->isVisible();
}

void SheetController::setAppearance(GFAppWindow::Appearance appearance)
{
    m_appearance = appearance;
    if (m_sheet)
        m_sheet->setAppearance(appearance);
}

SheetWindow *SheetController::sheet() const
{
    return m_sheet;
}

QWidget *SheetController::sheetWindow() const
{
    return m_sheet;
}

} // namespace browser
