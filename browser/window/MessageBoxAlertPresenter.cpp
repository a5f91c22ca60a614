/*
 * Runs each alert as a QMessageBox parented to the stored window, made application-modal and run
 * with exec, which returns once its one button is pressed. Informational alerts look all three of
 * their texts up in the "UI" table; warnings show their texts as given and look up only the OK
 * button's text.
 */
#include "browser/window/MessageBoxAlertPresenter.h"

#include "platform/StringTable.h"

#include <QMessageBox>
#include <QPushButton>

namespace browser {

namespace {

QString uiText(const QString &key)
{
    return platform::StringTable::text(QStringLiteral("UI"), key, key);
}

} // namespace

MessageBoxAlertPresenter::MessageBoxAlertPresenter(QWidget *window)
    : m_window(window)
{}

void MessageBoxAlertPresenter::runInformationalAlert(const QString &titleKey,
                                                     const QString &informativeTextKey,
                                                     const QString &buttonKey)
{
    // m_window is a QPointer, so once the window is destroyed the box has no parent and stands on
    // its own.
    QMessageBox box(m_window);
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(QStringLiteral("Glimmerfold"));
    box.setText(uiText(titleKey));
    box.setInformativeText(uiText(informativeTextKey));
    QPushButton *button = box.addButton(uiText(buttonKey), QMessageBox::AcceptRole);
    // As the default button it is the one Return presses.
    box.setDefaultButton(button);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void MessageBoxAlertPresenter::runWarningAlert(const QString &messageText,
                                               const QString &informativeText)
{
    QMessageBox box(m_window);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Glimmerfold"));
    box.setText(messageText);
    box.setInformativeText(informativeText);
    QPushButton *button = box.addButton(uiText(QStringLiteral("alertOK")), QMessageBox::AcceptRole);
    box.setDefaultButton(button);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace browser
