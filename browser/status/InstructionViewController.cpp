#include "browser/status/InstructionViewController.h"

#include "browser/status/SheetWindow.h"
#include "browser/status/StatusLook.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace browser {

InstructionViewController::InstructionViewController(QObject *parent)
    : QObject(parent)
{}

InstructionViewController::~InstructionViewController()
{
    delete m_sheet.data();
}

void InstructionViewController::beginSheet(QWidget *window)
{
    if (m_sheet || !window)
        return;
    m_sheet = new SheetWindow(window, 480);
    m_sheet->setObjectName(QStringLiteral("InstructionView"));
    m_sheet->setWindowTitle(StatusLook::text(QStringLiteral("instructionTitle")));
    m_sheet->setAppearance(m_appearance);

    auto *title = new QLabel(StatusLook::text(QStringLiteral("instructionTitle")), m_sheet);
    title->setObjectName(QStringLiteral("instructionTitle"));
    title->setFont(StatusLook::headingFont(4));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    auto *text = new QLabel(StatusLook::text(QStringLiteral("instruction")), m_sheet);
    text->setObjectName(QStringLiteral("instruction"));
    text->setFont(StatusLook::bodyFont());
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    auto *close = new QPushButton(StatusLook::text(QStringLiteral("closeInstructions")), m_sheet);
    close->setObjectName(QStringLiteral("closeInstructions"));
    close->setDefault(true);
    close->setMinimumSize(96, 28);

    auto *layout = new QVBoxLayout(m_sheet);
    layout->setContentsMargins(28, 24, 28, 20);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addSpacing(6);
    layout->addWidget(close, 0, Qt::AlignRight);

    connect(close, &QPushButton::clicked, m_sheet, &QDialog::accept);
    connect(m_sheet, &QDialog::finished, this, &InstructionViewController::sheetDidEnd);
    m_sheet->show();
    close->setFocus();
}

void InstructionViewController::sheetDidEnd()
{
    if (!m_sheet)
        return;
    m_sheet->hide();
    m_sheet->deleteLater();
    m_sheet.clear();
    emit sheetEnded();
}

bool InstructionViewController::isSheetShown() const
{
    return m_sheet && m_sheet->isVisible();
}

void InstructionViewController::setAppearance(GFAppWindow::Appearance appearance)
{
    m_appearance = appearance;
    if (m_sheet)
        m_sheet->setAppearance(appearance);
}

QWidget *InstructionViewController::sheetWindow() const
{
    return m_sheet;
}

} // namespace browser
