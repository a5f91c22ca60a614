#pragma once

#include "browser/bus/NotificationBasedActor.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QMenuBar;
class QWindow;

namespace toolkit {
class TitleBarView;
}

namespace browser {

class NotificationCenter;

// The browser's main window: frameless, with a title bar of our own that is taller than a
// standard one (an accessory strip adds 10 pixels) and lies over the top of the content, which
// reaches up under it. The close, minimise and zoom buttons sit in the vertical middle of the bar
// and are put back there whenever the window or the bar changes size. Dragging the bar moves the
// window; double-clicking it zooms the window.
//
// Keys: before any widget in the window sees them, Return, Escape, Left and Right become event
// codes on the event bus (open the preview, close it, previous and next photo). In full screen,
// Escape leaves full screen instead when `escLeavesFullscreen` is set. Every other key takes its
// normal way (the grid's own navigation, for instance).
//
// Main thread only.
class GFAppWindow : public QWidget
{
    Q_OBJECT
public:
    enum class Appearance { Aqua, VibrantDark };

    explicit GFAppWindow(QWidget *parent = nullptr, NotificationCenter *center = nullptr);
    ~GFAppWindow() override;

    // The window's content, filling the whole window under the title bar. The window owns it.
    void setContentView(QWidget *content);
    QWidget *contentView() const { return m_content; }
    toolkit::TitleBarView *titleBar() const { return m_titleBar; }

    // The menu bar sits in the title bar, right of the window buttons; the window owns it.
    void setMenuBar(QMenuBar *menuBar);
    QMenuBar *menuBar() const;

    // The close, minimise and zoom buttons, in this order, taken when the window was set up.
    QList<QWidget *> standardButtons() const { return m_standardButtons; }

    bool escLeavesFullscreen() const { return m_escLeavesFullscreen; }
    void setEscLeavesFullscreen(bool leaves) { m_escLeavesFullscreen = leaves; }

    // The view that shows the window's title in the title bar.
    QWidget *yosemiteTitleView() const { return m_titleView; }
    void setYosemiteTitleView(QWidget *view) { m_titleView = view; }

    // Dragging on views that allow it (the previewed photo) moves the window.
    bool isMovableByWindowBackground() const { return m_movableByBackground; }
    void setMovableByWindowBackground(bool movable) { m_movableByBackground = movable; }

    Appearance appearance() const { return m_appearance; }
    // The look of the title bar, and of the views that ask the window for it.
    void setAppearance(Appearance appearance);

    // Adds a 10-pixel accessory strip to the title bar, which grows by as much.
    void increaseTitleBarHeight();
    // Puts each standard button in the vertical middle of its parent, keeping its x and size.
    void updateTrafficLights();
    // The y a button of height `height` takes in a parent of height `parentHeight` (or, without a
    // parent, -height / 2).
    static qreal centredY(qreal height, std::optional<qreal> parentHeight);

    // Maximises the window, or brings it back from maximised.
    void zoom();

    // Turns a bare key into its command, or leaves full screen for Escape where the flag says so.
    // False when the key takes its normal way.
    bool handleKey(int key);

signals:
    void appearanceChanged(GFAppWindow::Appearance appearance);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setUp();
    void awakeFromNib();
    void layOut();
    void placeMenuBar();
    void styleMenuBar();
    void watchWindowHandle();

    NotificationBasedActor m_actor;
    toolkit::TitleBarView *m_titleBar;
    QWidget *m_content = nullptr;
    QList<QWidget *> m_standardButtons;
    QPointer<QWidget> m_titleView;
    QPointer<QMenuBar> m_menuBar;
    QPointer<QWindow> m_watchedHandle;
    bool m_escLeavesFullscreen = false;
    bool m_movableByBackground = false;
    Appearance m_appearance = Appearance::Aqua;
};

} // namespace browser
