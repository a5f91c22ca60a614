#pragma once

#include "browser/window/GFAppWindow.h"

#include <QDialog>
#include <QPointer>

namespace browser {

// A sheet: a borderless dialog that is modal to one window only and lies over that window's top,
// centred across it and just below its title bar, as if it came out from under the bar. It keeps
// that place while the window moves or changes size, and it never grows wider than the window.
//
// A sheet that is not dismissable (a progress sheet) ignores Escape and requests to close; only
// its owner ends it, with done(). Main thread only.
class SheetWindow : public QDialog
{
    Q_OBJECT
public:
    // `window` is the window the sheet belongs to and its parent; it must not be null.
    SheetWindow(QWidget *window, int preferredWidth);
    ~SheetWindow() override;

    void setDismissable(bool dismissable) { m_dismissable = dismissable; }
    bool isDismissable() const { return m_dismissable; }

    void setAppearance(GFAppWindow::Appearance appearance);
    GFAppWindow::Appearance appearance() const { return m_appearance; }

    // Puts the sheet in its place over the window, sized to its content.
    void place();

    // How far below the window's top edge the sheet starts: the bottom of the window's title bar
    // when the window has one of ours, else 0.
    static int topOffsetIn(const QWidget *window);

public slots:
    void reject() override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> m_window;
    int m_preferredWidth;
    bool m_dismissable = true;
    GFAppWindow::Appearance m_appearance = GFAppWindow::Appearance::Aqua;
};

} // namespace browser
