/*
 * Builds the title bar's three buttons in a row from the left, forwards their clicks as signals,
 * and centres a title label that ignores the mouse so presses fall through to the bar. Each resize
 * lays out the title, stacks accessories under the standard strip, then emits layoutChanged. A
 * left press starts a window-system move where one is available, or else records an offset that
 * later mouse moves use to move the window by hand.
 */
#include "toolkit/TitleBarView.h"

#include "toolkit/WindowControlButton.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace toolkit {

namespace {

constexpr int buttonsLeft = 12;
constexpr int buttonSpacing = 8;

} // namespace

TitleBarView::TitleBarView(QWidget *parent)
    : QWidget(parent)
    , m_close(new WindowControlButton(WindowControlButton::Kind::Close, this))
    , m_minimise(new WindowControlButton(WindowControlButton::Kind::Minimise, this))
    , m_zoom(new WindowControlButton(WindowControlButton::Kind::Zoom, this))
    , m_title(new QLabel(this))
{
    // With 14 px buttons they land at x 12, 34 and 56.
    int x = buttonsLeft;
    for (WindowControlButton *button : {m_close, m_minimise, m_zoom}) {
        button->move(x, 0);
        x += button->width() + buttonSpacing;
    }
    connect(m_close, &QAbstractButton::clicked, this, &TitleBarView::closeRequested);
    connect(m_minimise, &QAbstractButton::clicked, this, &TitleBarView::minimiseRequested);
    connect(m_zoom, &QAbstractButton::clicked, this, &TitleBarView::zoomRequested);

    QFont font = m_title->font();
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(standardHeight());
}

void TitleBarView::addAccessoryView(QWidget *accessory)
{
    // Null and duplicate accessories are ignored, so each one is stacked and counted in the height
    // once.
    if (!accessory || m_accessories.contains(accessory))
        return;
    accessory->setParent(this);
    m_accessories.append(accessory);
    accessory->show();
    // The height is fixed, so the bar grows by exactly the new accessory; a height change reaches
    // resizeEvent, which places the accessories.
    setFixedHeight(preferredHeight());
}

int TitleBarView::preferredHeight() const
{
    int height = standardHeight();
    for (const QWidget *accessory : m_accessories)
        height += accessory->height();
    return height;
}

void TitleBarView::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

void TitleBarView::setSeparatorColor(const QColor &color)
{
    m_separator = color;
    update();
}

void TitleBarView::layOutTitle()
{
    // Centred in the whole bar, clear of the buttons on both sides so it stays centred.
    const int reserved = m_zoom->geometry().right() + buttonSpacing;
    // With the zoom button ending at x 69, 77 px are reserved on each side, so a 600 px bar gives
    // the title 446 px; narrower bars clamp the width to zero.
    m_title->setGeometry(reserved, 0, std::max(0, width() - 2 * reserved), height());
    // Accessories are stacked at the bottom, under the standard strip.
    int y = standardHeight();
    // Accessories keep their own size; only their position is set, one under the other.
    for (QWidget *accessory : std::as_const(m_accessories)) {
        accessory->setGeometry(0, y, accessory->width(), accessory->height());
        y += accessory->height();
    }
}

void TitleBarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutTitle();
    emit layoutChanged();
}

void TitleBarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    // The hairline is the bottom row of pixels, painted over the background.
    painter.fillRect(QRect(0, height() - 1, width(), 1), m_separator);
}

void TitleBarView::mousePressEvent(QMouseEvent *event)
{
    // Other buttons go to the base class and are not accepted here.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    QWidget *top = window();
    // The window system moves the window itself where it can; otherwise we follow the pointer.
    if (top->windowHandle() && top->windowHandle()->startSystemMove()) {
        // The window system takes over the drag, so later mouse moves must not move the window as
        // well.
        m_dragging = false;
    } else {
        m_dragging = true;
        // The pointer's offset from the frame's corner, kept so the window follows the pointer
        // without jumping.
        m_dragOffset = event->globalPosition().toPoint() - top->frameGeometry().topLeft();
    }
    event->accept();
}

void TitleBarView::mouseMoveEvent(QMouseEvent *event)
{
    // A hand drag needs the left button still held and a window that is neither maximised nor full
    // screen.
    if (m_dragging && (event->buttons() & Qt::LeftButton) && !window()->isMaximized() &&
        !window()->isFullScreen())
        window()->move(event->globalPosition().toPoint() - m_dragOffset);
    event->accept();
}

void TitleBarView::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    event->accept();
}

void TitleBarView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Only a left double click asks to zoom; others are still accepted and go no further.
    if (event->button() == Qt::LeftButton)
        emit zoomRequested();
    event->accept();
}

} // namespace toolkit
