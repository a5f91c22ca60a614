/*
 * Lays out five checkable tool buttons: previous, close and next, then after a gap share and
 * download. It paints a rounded, mostly opaque background behind them. Each button keeps its glyph
 * in a "glyph" property, so setLightAppearance can redraw every icon in one colour from the vector
 * paths in iconForGlyph. The bar paints only its rounded rectangle; the buttons draw themselves.
 */
#include "browser/preview/PreviewControlBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace browser {

namespace {

constexpr int iconSide = 20;

} // namespace

PreviewControlBar::PreviewControlBar(QWidget *parent)
    : QWidget(parent)
    , m_previous(makeButton(Glyph::Previous))
    , m_close(makeButton(Glyph::Close))
    , m_next(makeButton(Glyph::Next))
    , m_share(makeButton(Glyph::Share))
    , m_download(makeButton(Glyph::Download))
{
    // A translucent background lets whatever is underneath show outside the rounded corners.
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(4);
    for (QToolButton *button : {m_previous, m_close, m_next}) {
        layout->addWidget(button);
    }
    layout->addSpacing(14);
    layout->addWidget(m_share);
    layout->addWidget(m_download);
    // The buttons get their icons only here, so this must run after all five exist.
    setLightAppearance();
    // Starts the bar at its layout's size hint.
    adjustSize();
}

QToolButton *PreviewControlBar::makeButton(Glyph glyph)
{
    auto *button = new QToolButton(this);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(iconSide, iconSide));
    // A fixed 40x32 button around a 20x20 icon keeps every button the same size.
    button->setFixedSize(40, 32);
    button->setProperty("glyph", int(glyph));
    return button;
}

void PreviewControlBar::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

void PreviewControlBar::setLightAppearance()
{
    QPalette light;
    light.setColor(QPalette::Window, QColor(246, 246, 246));
    light.setColor(QPalette::WindowText, QColor(40, 40, 40));
    light.setColor(QPalette::Button, QColor(246, 246, 246));
    light.setColor(QPalette::ButtonText, QColor(40, 40, 40));
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, QColor(40, 40, 40));
    light.setColor(QPalette::ToolTipBase, QColor(255, 255, 240));
    light.setColor(QPalette::ToolTipText, Qt::black);
    setPalette(light);
    for (QToolButton *button : {m_previous, m_close, m_next, m_share, m_download}) {
        button->setPalette(light);
        // The glyph is read back from the property set in makeButton.
        button->setIcon(iconForGlyph(Glyph(button->property("glyph").toInt()), QColor(48, 48, 48)));
    }
    update();
}

QIcon PreviewControlBar::iconForGlyph(Glyph glyph, const QColor &color)
{
    // Drawn at twice the size, so the symbols stay sharp on dense screens.
    constexpr int scale = 2;
    // The pixmap is 40x40 pixels. After painter.scale, all path coordinates are in a 20-unit
    // square.
    QPixmap pixmap(iconSide * scale, iconSide * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    switch (glyph) {
    case Glyph::Previous:
        // A chevron pointing left, with its tip at (7, 10), the middle of the height.
        path.moveTo(12.5, 4.5);
        path.lineTo(7, 10);
        path.lineTo(12.5, 15.5);
        break;
    case Glyph::Next:
        path.moveTo(7.5, 4.5);
        path.lineTo(13, 10);
        path.lineTo(7.5, 15.5);
        break;
    case Glyph::Close:
        path.moveTo(5.5, 5.5);
        path.lineTo(14.5, 14.5);
        path.moveTo(14.5, 5.5);
        path.lineTo(5.5, 14.5);
        break;
    case Glyph::Share:
        // An arrow rising out of an open box.
        path.moveTo(7, 8);
        path.lineTo(4.5, 8);
        path.lineTo(4.5, 17);
        path.lineTo(15.5, 17);
        path.lineTo(15.5, 8);
        path.lineTo(13, 8);
        path.moveTo(10, 12);
        path.lineTo(10, 2.5);
        path.moveTo(7, 5.5);
        path.lineTo(10, 2.5);
        path.lineTo(13, 5.5);
        break;
    case Glyph::Download:
        // An arrow coming down into a tray.
        path.moveTo(10, 2.5);
        path.lineTo(10, 12.5);
        path.moveTo(6.5, 9);
        path.lineTo(10, 12.5);
        path.lineTo(13.5, 9);
        path.moveTo(4, 13.5);
        path.lineTo(4, 17);
        path.lineTo(16, 17);
        path.lineTo(16, 13.5);
        break;
    }
    painter.drawPath(path);
    painter.end();
    // A ratio of 2 tells Qt that the 40x40 pixmap covers 20x20 logical pixels.
    pixmap.setDevicePixelRatio(scale);
    return QIcon(pixmap);
}

void PreviewControlBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on pixel centres, so it stays sharp and inside
    // the widget.
    const QRectF bar = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(0, 0, 0, 46), 1));
    // Near-white with alpha 236 out of 255, so a little of what lies behind shows through.
    painter.setBrush(QColor(248, 248, 248, 236));
    painter.drawRoundedRect(bar, m_cornerRadius, m_cornerRadius);
}

} // namespace browser
