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
    : QObject(parent)
{}

ScanProgressViewController::~ScanProgressViewController()
{
    delete m_sheet.data();
}

void ScanProgressViewController::beginSheet(QWidget *window)
{
    if (m_sheet || !window)
        return;
    m_sheet = new SheetWindow(window, 440);
    m_sheet->setObjectName(QStringLiteral("ScanProgressView"));
    m_sheet->setWindowTitle(StatusLook::text(QStringLiteral("progressTitle")));
    // The scan goes on whatever the person presses: only the scan's end takes the sheet away.
    m_sheet->setDismissable(false);
    m_sheet->setAppearance(m_appearance);

    auto *title = new QLabel(StatusLook::text(QStringLiteral("progressTitle")), m_sheet);
    title->setObjectName(QStringLiteral("progressTitle"));
    title->setFont(StatusLook::headingFont(3));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    m_label = new QLabel(m_sheet);
    m_label->setObjectName(QStringLiteral("progressText"));
    m_label->setFont(StatusLook::bodyFont());
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_spinner = new BusySpinner(m_sheet);
    m_bar = new QProgressBar(m_sheet);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(8);
    // The sheet keeps its height when the bar comes or goes.
    QSizePolicy barPolicy = m_bar->sizePolicy();
    barPolicy.setRetainSizeWhenHidden(true);
    m_bar->setSizePolicy(barPolicy);

    auto *layout = new QGridLayout(m_sheet);
    layout->setContentsMargins(24, 22, 24, 22);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(6);
    layout->addWidget(m_spinner, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(title, 0, 1);
    layout->addWidget(m_label, 1, 1);
    layout->addItem(new QSpacerItem(0, 8), 2, 1);
    layout->addWidget(m_bar, 3, 1);
    layout->setColumnStretch(1, 1);

    updateContent();
    m_sheet->show();
    m_spinner->startAnimation();
}

void ScanProgressViewController::endSheet()
{
    if (!m_sheet)
        return;
    m_spinner->stopAnimation();
    m_sheet->done(QDialog::Accepted);
    m_sheet->hide();
    m_sheet->deleteLater();
    m_sheet.clear();
    m_label = nullptr;
    m_bar = nullptr;
    m_spinner = nullptr;
}

bool ScanProgressViewController::isSheetShown() const
{
    return m_sheet && m_sheet->isVisible();
}

void ScanProgressViewController::setLoadedOfItems(int loaded, int total)
{
    m_loaded = loaded;
    m_total = total;
    updateContent();
    if (m_sheet)
        m_spinner->startAnimation();
}

void ScanProgressViewController::setAppearance(GFAppWindow::Appearance appearance)
{
    m_appearance = appearance;
    if (m_sheet)
        m_sheet->setAppearance(appearance);
}

QWidget *ScanProgressViewController::sheetWindow() const
{
    return m_sheet;
}

QString ScanProgressViewController::progressText() const
{
    const QLocale locale;
    return StatusLook::text(QStringLiteral("progressText"))
        .arg(locale.toString(m_loaded), locale.toString(m_total));
}

void ScanProgressViewController::updateContent()
{
    if (!m_sheet)
        return;
    m_label->setText(progressText());
    m_bar->setVisible(m_total > 0);
    if (m_total > 0) {
        m_bar->setRange(0, m_total);
        m_bar->setValue(std::clamp(m_loaded, 0, m_total));
    }
}

} // namespace browser
