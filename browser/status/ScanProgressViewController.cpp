/*
 * Runs the scan-progress sheet. beginSheet builds it through createSheet, setLoadedOfItems stores
 * the counts and pushes them into the widgets through updateContent, and endSheet orders it out.
 * The counts live in the controller, so reports that arrive while no sheet is shown are kept and
 * appear in the next sheet.
 */
#include "browser/status/ScanProgressViewController.h"

#include "browser/status/BusySpinner.h"
#include "browser/status/SheetWindow.h"
#include "browser/status/StatusLook.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>

namespace browser {

ScanProgressViewController::ScanProgressViewController(QObject *parent)
    : SheetController(parent)
{}

void ScanProgressViewController::beginSheet(QWidget *window)
{
    SheetWindow *sheet = createSheet(window, 440, QStringLiteral("ScanProgressView"),
                                     QStringLiteral("progressTitle"));
    if (!sheet)
        return;
    // The scan goes on whatever the person presses: only the scan's end takes the sheet away.
    sheet->setDismissable(false);
    m_label = StatusLook::label(QStringLiteral("progressText"), StatusLook::bodyFont(), sheet);
    m_spinner = new BusySpinner(sheet);
    m_bar = new QProgressBar(sheet);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(8);
    // The sheet keeps its height when the bar comes or goes.
    QSizePolicy barPolicy = m_bar->sizePolicy();
    barPolicy.setRetainSizeWhenHidden(true);
    m_bar->setSizePolicy(barPolicy);

    auto *layout = new QGridLayout(sheet);
    layout->setContentsMargins(24, 22, 24, 22);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(6);
    // The spinner spans the title and text rows in column 0. Column 1 holds the title, the text,
    // an 8-pixel gap and the bar, and takes all spare width.
    layout->addWidget(m_spinner, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(
        StatusLook::label(QStringLiteral("progressTitle"), StatusLook::headingFont(3), sheet), 0,
        1);
    layout->addWidget(m_label, 1, 1);
    layout->addItem(new QSpacerItem(0, 8), 2, 1);
    layout->addWidget(m_bar, 3, 1);
    layout->setColumnStretch(1, 1);

    // Filled in before show, so the first placement is sized for the real text and bar.
    updateContent();
    sheet->show();
    m_spinner->startAnimation();
}

void ScanProgressViewController::endSheet()
{
    // The spinner belongs to the sheet; once orderOut has let the sheet go, sheet() is null and
    // m_spinner must not be touched.
    if (sheet())
        m_spinner->stopAnimation();
    orderOut();
}

void ScanProgressViewController::setLoadedOfItems(int loaded, int total)
{
    m_loaded = loaded;
    m_total = total;
    updateContent();
    // Only while a sheet exists, since m_spinner is one of its parts.
    if (sheet())
        m_spinner->startAnimation();
}

QString ScanProgressViewController::progressText() const
{
    // The default locale groups digits, e.g. 12345 reads as 12,345 in an English locale.
    const QLocale locale;
    return StatusLook::text(QStringLiteral("progressText"))
        .arg(locale.toString(m_loaded), locale.toString(m_total));
}

void ScanProgressViewController::updateContent()
{
    if (!sheet())
        return;
    m_label->setText(progressText());
    m_bar->setVisible(m_total > 0);
    if (m_total > 0) {
        m_bar->setRange(0, m_total);
        // Only the bar is clamped: 120 of 100 gives a full bar at 100 while the text still reads
        // 120, and a negative count gives an empty bar.
        m_bar->setValue(std::clamp(m_loaded, 0, m_total));
    }
}

} // namespace browser
