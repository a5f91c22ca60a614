#include "placement/MessageBoxMoveOfferPresenter.h"

#include "platform/StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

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
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        box.setIconPixmap(icon.pixmap(64, 64));
    QPushButton *move = box.addButton(offer.moveButton, QMessageBox::AcceptRole);
    QPushButton *stay = box.addButton(offer.doNotMoveButton, QMessageBox::RejectRole);
    box.setDefaultButton(move);
    box.setEscapeButton(stay);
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
