/*
 * Builds the frameless main window and keeps it laid out: the constructor connects the title bar's
 * buttons and signals, grows the bar by the accessory strip and lays everything out, and after
 * that resizes, title changes and appearance changes run layOut, placeMenuBar and
 * updateTrafficLights again. The content fills the whole window and is lowered, the title bar
 * spans the top and is raised, and the menu bar and window buttons are placed inside the bar. Keys
 * arrive by two paths, an event filter on the platform window and keyPressEvent for keys sent to
 * the widget itself, and both hand bare keys to handleKey, which posts event codes through the
 * actor.
 */
#include "browser/window/GFAppWindow.h"

#include "browser/window/WindowKeyMapping.h"
#include "toolkit/TitleBarView.h"
#include "toolkit/WindowControlButton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QWindow>

namespace browser {

namespace {

// Pixels the accessory strip adds to the title bar's height.
constexpr int accessoryHeight = 10;

} // namespace

GFAppWindow::GFAppWindow(QWidget *parent, NotificationCenter *center)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_actor(center)
    , m_titleBar(new toolkit::TitleBarView(this))
{
    // setUp fills m_standardButtons and connects layoutChanged before awakeFromNib grows the bar,
    // so the layout after that growth centres the buttons again.
    setUp();
    awakeFromNib();
}

GFAppWindow::~GFAppWindow()
{
    // m_watchedHandle is a QPointer, so this is skipped when the platform window is already gone.
    if (m_watchedHandle)
        m_watchedHandle->removeEventFilter(this);
}

void GFAppWindow::setUp()
{
    setFocusPolicy(Qt::StrongFocus);
    // The bar's label is only the default title view; changeEvent always writes the title to the
    // bar's label, whatever view is set later.
    m_titleView = m_titleBar->titleLabel();
    m_titleBar->titleLabel()->setText(windowTitle());
    // The order matters: placeMenuBar takes index 2 as the zoom button.
    m_standardButtons = {m_titleBar->closeButton(), m_titleBar->minimiseButton(),
                         m_titleBar->zoomButton()};
    connect(m_titleBar, &toolkit::TitleBarView::closeRequested, this, &QWidget::close);
    connect(m_titleBar, &toolkit::TitleBarView::minimiseRequested, this, &QWidget::showMinimized);
    connect(m_titleBar, &toolkit::TitleBarView::zoomRequested, this, &GFAppWindow::zoom);
    // The bar asks for a new layout whenever it changes size, as the title bar's layout does.
    connect(m_titleBar, &toolkit::TitleBarView::layoutChanged, this,
            &GFAppWindow::updateTrafficLights);
    // The default value of m_appearance sets no colours by itself, so Aqua is applied here; its
    // appearanceChanged is emitted before any receiver can have connected.
    setAppearance(Appearance::Aqua);
    updateTrafficLights();
}

void GFAppWindow::awakeFromNib()
{
    increaseTitleBarHeight();
}

void GFAppWindow::increaseTitleBarHeight()
{
    auto *accessory = new QWidget; // the bar takes it over
    accessory->setGeometry(0, 0, 10, accessoryHeight);
    // Presses on the strip go through to the bar underneath it.
    accessory->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_titleBar->addAccessoryView(accessory);
    // The bar's preferredHeight now includes the strip, so it is given its new height here.
    layOut();
    updateTrafficLights();
}

void GFAppWindow::setContentView(QWidget *content)
{
    if (content == m_content)
        return;
    // deleteLater rather than delete, since the old content may still be inside one of its own
    // event handlers; passing the current content again changes nothing, and null only removes it.
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (m_content) {
        m_content->setParent(this);
        // setParent hides a widget, so it has to be shown again.
        m_content->show();
    }
    layOut();
}

void GFAppWindow::setMenuBar(QMenuBar *menuBar)
{
    if (menuBar == m_menuBar)
        return;
    if (m_menuBar)
        m_menuBar->deleteLater();
    m_menuBar = menuBar;
    if (!m_menuBar)
        return;
    // As a child of the bar it lies in the bar's coordinates, above its background; a non-native
    // bar stays inside the window rather than going to a platform-wide menu.
    m_menuBar->setParent(m_titleBar);
    m_menuBar->setNativeMenuBar(false);
    // Styled before it is shown, so the first paint already has the right colours.
    styleMenuBar();
    m_menuBar->show();
    placeMenuBar();
}

QMenuBar *GFAppWindow::menuBar() const
{
    return m_menuBar;
}

void GFAppWindow::placeMenuBar()
{
    if (!m_menuBar)
        return;
    // Right of the window buttons, in the middle of the bar's standard strip.
    const QWidget *zoomButton = m_standardButtons.value(2);
    // Qt's right() is x + width - 1; with the zoom button at x 52 and 14 wide, right() is 65 and
    // the menu bar starts at 83. Without a zoom button it starts at the left edge.
    const int x = zoomButton ? zoomButton->geometry().right() + 18 : 0;
    const QSize size = m_menuBar->sizeHint();
    const int stripHeight = m_titleBar->height();
    // For a bar 38 high and a hint 22 high, y is (38 - 22) / 2 = 8.
    m_menuBar->setGeometry(x, (stripHeight - size.height()) / 2, size.width(), size.height());
    m_menuBar->raise();
}

void GFAppWindow::styleMenuBar()
{
    if (!m_menuBar)
        return;
    // The bar's own background shows through; the items take the title bar's text colour.
    const bool dark = m_appearance == Appearance::VibrantDark;
    // Colours follow m_appearance, so setAppearance has to set that member before it calls this.
    m_menuBar->setStyleSheet(
        QStringLiteral("QMenuBar { background: transparent; color: %1; }"
                       "QMenuBar::item { background: transparent; padding: 3px 9px;"
                       " border-radius: 5px; }"
                       "QMenuBar::item:selected, QMenuBar::item:pressed { background: %2; }")
            .arg(dark ? QStringLiteral("#d2d2d6") : QStringLiteral("#333333"),
                 dark ? QStringLiteral("rgba(255, 255, 255, 40)")
                      : QStringLiteral("rgba(0, 0, 0, 26)")));
}

void GFAppWindow::layOut()
{
    if (m_content) {
        m_content->setGeometry(rect());
        m_content->lower();
    }
    // The content keeps the whole rect while the bar covers its top, so the content reaches up
    // under the bar.
    m_titleBar->setGeometry(0, 0, width(), m_titleBar->preferredHeight());
    m_titleBar->raise();
    // The bar's height may have changed, so the menu bar is centred again.
    placeMenuBar();
}

qreal GFAppWindow::centredY(qreal height, std::optional<qreal> parentHeight)
{
    if (!parentHeight)
        return 0 - height * 0.5;
    // A 14-pixel button in a 38-pixel parent gets 19 - 7 = 12.
    return *parentHeight * 0.5 - height * 0.5;
}

void GFAppWindow::updateTrafficLights()
{
    for (QWidget *button : std::as_const(m_standardButtons)) {
        const QWidget *parent = button->parentWidget();
        // Each button is centred in its own parent, whatever that is, not in the window.
        const qreal y = centredY(button->height(),
                                 parent ? std::optional<qreal>(parent->height()) : std::nullopt);
        // lround rounds halves away from zero: a 13-pixel button in a 38-pixel parent gives 12.5,
        // moved to 13.
        button->move(button->x(), int(std::lround(y)));
    }
}

void GFAppWindow::setAppearance(Appearance appearance)
{
    m_appearance = appearance;
    // The bar's background is translucent in both looks.
    QPalette palette = m_titleBar->palette();
    if (appearance == Appearance::VibrantDark) {
        m_titleBar->setBackgroundColor(QColor(38, 38, 40, 225));
        m_titleBar->setSeparatorColor(QColor(0, 0, 0, 160));
        palette.setColor(QPalette::WindowText, QColor(200, 200, 204));
    } else {
        m_titleBar->setBackgroundColor(QColor(246, 246, 246, 230));
        m_titleBar->setSeparatorColor(QColor(0, 0, 0, 38));
        palette.setColor(QPalette::WindowText, QColor(51, 51, 51));
    }
    m_titleBar->setPalette(palette);
    // The window's views (scroll bars among them) follow the look.
    QPalette windowPalette = QApplication::palette();
    if (appearance == Appearance::VibrantDark) {
        windowPalette.setColor(QPalette::Window, QColor(30, 30, 32));
        windowPalette.setColor(QPalette::Base, QColor(24, 24, 26));
        windowPalette.setColor(QPalette::Button, QColor(48, 48, 50));
        windowPalette.setColor(QPalette::Light, QColor(70, 70, 72));
        windowPalette.setColor(QPalette::Mid, QColor(40, 40, 42));
        windowPalette.setColor(QPalette::Dark, QColor(20, 20, 22));
        windowPalette.setColor(QPalette::Shadow, Qt::black);
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            windowPalette.setColor(role, QColor(210, 210, 214));
    }
    // Child widgets inherit this palette unless they set their own.
    setPalette(windowPalette);
    styleMenuBar();
    updateTrafficLights();
    // Repaints the background that paintEvent draws in the look's colour.
    update();
    // Emitted last, so receivers see the finished look.
    emit appearanceChanged(appearance);
}

void GFAppWindow::zoom()
{
    // In full screen zoom does nothing; otherwise it toggles between maximised and normal.
    if (isFullScreen())
        return;
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

bool GFAppWindow::handleKey(int key)
{
    const std::optional<EventCode> code =
        WindowKeyMapping::eventForKey(key, isFullScreen(), m_escLeavesFullscreen);
    // The mapping gives nothing for Escape only in full screen with the flag set; then full screen
    // is left here. With the flag clear, Escape in full screen posts ClosePreview instead.
    if (!code) {
        // Escape that is no command in full screen is the window system's: it leaves full screen.
        if (key == Qt::Key_Escape && isFullScreen()) {
            showNormal();
            return true;
        }
        return false;
    }
    // A posted key counts as handled, so no widget in the window sees it.
    m_actor.post(*code);
    return true;
}

void GFAppWindow::watchWindowHandle()
{
    QWindow *handle = windowHandle();
    // The handle is null until the window has a platform window, and it can be replaced; comparing
    // with the watched one keeps the filter from being installed twice.
    if (!handle || handle == m_watchedHandle)
        return;
    if (m_watchedHandle)
        m_watchedHandle->removeEventFilter(this);
    m_watchedHandle = handle;
    // The window's platform window receives every key first, before the focused widget does.
    handle->installEventFilter(this);
}

bool GFAppWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedHandle && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only the bare keys are commands; with a modifier they keep their usual meaning.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        // Returning true stops the key before the focused widget gets it.
        if (modifiers == Qt::NoModifier && handleKey(key->key()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool GFAppWindow::event(QEvent *event)
{
    // These are the events around which the platform window can appear or change.
    if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show ||
        event->type() == QEvent::PlatformSurface)
        watchWindowHandle();
    return QWidget::event(event);
}

void GFAppWindow::keyPressEvent(QKeyEvent *event)
{
    // Keys that reach the window itself without passing its platform window (sent to it directly).
    if (event->modifiers() == Qt::NoModifier && handleKey(event->key())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GFAppWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
    updateTrafficLights();
}

void GFAppWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowTitleChange)
        m_titleBar->titleLabel()->setText(windowTitle());
    QWidget::changeEvent(event);
}

void GFAppWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills whatever the content does not cover with the look's background colour.
    painter.fillRect(rect(), m_appearance == Appearance::VibrantDark ? QColor(24, 24, 26)
                                                                     : QColor(236, 236, 236));
}

} // namespace browser
