/*
 * Shows the move offer and the move-failed alert as application-modal message boxes built on the
 * stack. Both share prepare's icon, title and texts. The offer then replaces the heading with bold
 * escaped text and adds an optional bundled icon, two role buttons and a small suppression check
 * box. It reads the button and the check box after exec returns.
 */
#include "placement/MessageBoxMoveOfferPresenter.h"

#include <QCheckBox>
#include <QFont>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

// Outside any namespace: the resource's initialiser is a global function.
static void initialisePlacementResources()
{
    Q_INIT_RESOURCE(placement);
}

namespace placement {

namespace {

void prepare(QMessageBox &box, QMessageBox::Icon icon, const QString &message,
             const QString &informativeText)
{
    box.setIcon(icon);
    box.setWindowTitle(QStringLiteral("Glimmerfold"));
    box.setText(message);
    box.setInformativeText(informativeText);
    box.setWindowModality(Qt::ApplicationModal);
}

} // namespace

MoveOfferAnswer MessageBoxMoveOfferPresenter::runMoveOffer(const MoveOffer &offer)
{
    QMessageBox box;
    prepare(box, QMessageBox::Question, offer.message, offer.informativeText);
    box.setTextFormat(Qt::RichText);
    // This replaces the plain text that prepare set. Escaping keeps any markup characters in the
    // message literal under rich text.
    box.setText(QStringLiteral("<b>%1</b>").arg(offer.message.toHtmlEscaped()));
    // Registers the resource file before the pixmap loads from its ':/' path.
    initialisePlacementResources();
    const QPixmap icon(QStringLiteral(":/placement/Glimmerfold.png"));
    if (!icon.isNull())
        box.setIconPixmap(icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    QPushButton *move = box.addButton(offer.moveButton, QMessageBox::AcceptRole);
    QPushButton *stay = box.addButton(offer.doNotMoveButton, QMessageBox::RejectRole);
    box.setDefaultButton(move);
    box.setEscapeButton(stay);
    // Parented to the box, so the box deletes it; it is still alive when read after exec.
    auto *suppress = new QCheckBox(offer.suppressionText, &box);
    QFont small = suppress->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    suppress->setFont(small);
    box.setCheckBox(suppress);
    // Started from a file manager, the offer must not open behind it.
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
    // Escape and closing the window count as the reject button, so anything but Move gives move
    // false.
    return MoveOfferAnswer{box.clickedButton() == move, suppress->isChecked()};
}

void MessageBoxMoveOfferPresenter::runMoveFailedAlert(const QString &message,
                                                      const QString &informativeText)
{
    QMessageBox box;
    prepare(box, QMessageBox::Warning, message, informativeText);
    box.setDefaultButton(box.addButton(QMessageBox::Ok));
    box.exec();
}

} // namespace placement
