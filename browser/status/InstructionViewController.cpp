/*
 * Builds the instruction sheet on top of SheetController. createSheet makes the empty dialog, and
 * beginSheet fills it with a heading, the text and a close button. The sheet's finished signal
 * then orders it out and reports sheetEnded.
 */
#include "browser/status/InstructionViewController.h"

#include "browser/status/SheetWindow.h"
#include "browser/status/StatusLook.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace browser {

InstructionViewController::InstructionViewController(QObject *parent)
    : SheetController(parent)
{}

void InstructionViewController::beginSheet(QWidget *window)
{
    SheetWindow *sheet = createSheet(window, 480, QStringLiteral("InstructionView"),
                                     QStringLiteral("instructionTitle"));
    // createSheet gives null when a sheet already exists or window is null, and then nothing is
    // built.
    if (!sheet)
        return;
    auto *close = StatusLook::button(QStringLiteral("closeInstructions"), sheet);
    close->setDefault(true);

    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(28, 24, 28, 20);
    layout->setSpacing(12);
    layout->addWidget(
        StatusLook::label(QStringLiteral("instructionTitle"), StatusLook::headingFont(4), sheet));
    layout->addWidget(
        StatusLook::label(QStringLiteral("instruction"), StatusLook::bodyFont(), sheet));
    layout->addSpacing(6);
    layout->addWidget(close, 0, Qt::AlignRight);

    connect(close, &QPushButton::clicked, sheet, &QDialog::accept);
    // Return, Escape and the button all finish the dialog; the sheet ends once.
    connect(sheet, &QDialog::finished, this, [this] {
        // orderOut is true only while the sheet is still held, so a second finished signal cannot
        // emit sheetEnded again.
        if (orderOut())
            emit sheetEnded();
    });
    sheet->show();
    // Focus is set after show so the close button holds the keyboard from the start.
    close->setFocus();
}

} // namespace browser
