/*
 * Builds a warning alert inside a sheet window obtained from the SheetController base. It lays out
 * an icon, the texts, an optional suppression checkbox and two buttons. The dialog's finished
 * signal is routed into the caller's completion. An accepted dialog maps to DefaultButton; a
 * rejected one (the other button or Escape) maps to OtherButton. The completion runs only when
 * orderOut() returns true.
 */
#include "browser/status/AlertSheetController.h"

#include "browser/status/SheetWindow.h"
#include "browser/status/StatusLook.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace browser {

namespace {

// Every text label is built alike; word wrap lets a long message grow downwards instead of
// widening the sheet.
QLabel *textLabel(const QString &text, const QString &name, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText); // file names are shown as they are
    label->setWordWrap(true);
    return label;
}

} // namespace

AlertSheetController::AlertSheetController(QObject *parent)
    : SheetController(parent)
{}

bool AlertSheetController::beginSheet(QWidget *window, const Content &content,
                                      Completion completion)
{
    SheetWindow *sheet = createSheet(window, 460, QStringLiteral("AlertSheet"), QString());
    // A null sheet means nothing is shown: no widgets are built and the completion is dropped
    // without being called.
    if (!sheet)
        return false;
    sheet->setWindowTitle(content.messageText);

    auto *icon = new QLabel(sheet);
    icon->setPixmap(
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto *message = textLabel(content.messageText, QStringLiteral("alertMessage"),
                              StatusLook::headingFont(2), sheet);
    auto *informative = textLabel(content.informativeText, QStringLiteral("alertInformativeText"),
                                  StatusLook::bodyFont(), sheet);
    // Stays null when no checkbox is asked for; the layout and the finished handler test for that.
    QCheckBox *suppression = nullptr;
    if (content.showsSuppressionButton) {
        suppression =
            new QCheckBox(StatusLook::text(QStringLiteral("alertSuppressionButton")), sheet);
        suppression->setObjectName(QStringLiteral("alertSuppressionButton"));
    }
    auto *other = new QPushButton(content.otherButtonTitle, sheet);
    other->setObjectName(QStringLiteral("alertOtherButton"));
    other->setMinimumSize(96, 28);
    auto *confirm = new QPushButton(content.defaultButtonTitle, sheet);
    confirm->setObjectName(QStringLiteral("alertDefaultButton"));
    confirm->setMinimumSize(96, 28);
    // As the default button, confirm is what Return presses.
    confirm->setDefault(true);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(message);
    texts->addWidget(informative);
    if (suppression) {
        texts->addSpacing(4);
        texts->addWidget(suppression);
    }
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(other);
    buttons->addWidget(confirm);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(16);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(confirm, &QPushButton::clicked, sheet, &QDialog::accept);
    connect(other, &QPushButton::clicked, sheet, &QDialog::reject);
    // Buttons, Return and Escape all finish the dialog; the answer is given once.
    QPointer<QCheckBox> box(suppression);
    // With the controller as the context, the handler is disconnected if the controller is
    // destroyed before the sheet finishes.
    connect(sheet, &QDialog::finished, this, [this, box, completion](int result) {
        // The checkbox is read before orderOut(), whatever that call does to the sheet; a missing
        // box counts as unchecked.
        const bool suppressed = box && box->isChecked();
        if (!orderOut())
            return;
        if (completion)
            completion(result == QDialog::Accepted ? Response::DefaultButton
                                                   : Response::OtherButton,
                       suppressed);
    });
    sheet->show();
    confirm->setFocus();
    return true;
}

} // namespace browser
