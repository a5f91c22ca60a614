#pragma once

#include "browser/window/GFAppWindow.h"

#include <QObject>
#include <QPointer>

class QCheckBox;
class QDialog;
class QPushButton;
class QTextBrowser;

namespace browser {

class UserDefaults;

// The licence agreement shown before first use: a window over the main window with the licence
// (a resource of ours) in a read-only scrolling view, a checkbox "eulaCheckboxButton" that must be
// ticked before the agree button "eulaAgreeButton" can be pressed, and the quit button
// "eulaQuitButton".
//
// The window's texts are translated when the controller is created and again once the window is
// built; run() enters the window's modal loop at most once per controller (later calls, and calls
// from inside the loop, return at once with what the person chose so far).
//
// Agree closes the window, sets "EULAAccepted" to true and writes the preferences to disk at once.
// Quit, or closing the window, emits quitRequested() and leaves "EULAAccepted" as it was; Escape
// does nothing, so the choice is always a deliberate one. Whether to create the controller at all
// is the application delegate's decision. Main thread only.
class EULAWindowController : public QObject
{
    Q_OBJECT
public:
    // `defaults` must outlive the controller. `parentWindow` (may be null) is the window the
    // agreement is centred over; it owns the agreement's window from then on.
    EULAWindowController(UserDefaults &defaults, QWidget *parentWindow);
    ~EULAWindowController() override;

    // Shows the agreement application-modally and returns once the person chose: true when they
    // agreed, false when they quit or closed the window.
    bool run();

    // The look of the window.
    void setAppearance(GFAppWindow::Appearance appearance);

    // The agreement's window (null once its parent window is gone). For tests.
    QDialog *window() const;

signals:
    void quitRequested();

private:
    void loadWindow();
    void windowDidLoad();
    void translate();
    void agree();

    UserDefaults &m_defaults;
    QPointer<QDialog> m_window;
    QTextBrowser *m_textView = nullptr;
    QCheckBox *m_checkbox = nullptr;
    QPushButton *m_agreeButton = nullptr;
    QPushButton *m_quitButton = nullptr;
    bool m_modaling = false;
    bool m_agreed = false;
};

} // namespace browser
