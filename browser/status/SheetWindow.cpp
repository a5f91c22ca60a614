#include "browser/status/SheetWindow.h"

#include "browser/status/StatusLook.h"
#include "toolkit/TitleBarView.h"

#include <QEvent>
#include <QLayout>
#include <QLinearGradient>
#include <QPainter>

namespace browser {

namespace {

// Room kept free on either side when the window is narrower than the sheet would like.
constexpr int sideRoom = 16;

} // namespace

SheetWindow::SheetWindow(QWidget *window, int preferredWidth)
    : QDialog(window, Qt::Dialog | Qt::FramelessWindowHint)
    , m_window(window)
    , m_preferredWidth(preferredWidth)
{
    Q_ASSERT(window);
    setWindowModality(Qt::WindowModal); // blocks its window only, not the application
    setAppearance(GFAppWindow::Appearance::Aqua);
    m_window->installEventFilter(this);
}

SheetWindow::~SheetWindow()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void SheetWindow::setAppearance(GFAppWindow::Appearance appearance)
{
    m_appearance = appearance;
    setPalette(StatusLook::palette(appearance));
    update();
}

int SheetWindow::topOffsetIn(const QWidget *window)
{
    const auto *bar =
        window ? window->findChild<toolkit::TitleBarView *>(QString(), Qt::FindDirectChildrenOnly)
               : nullptr;
    return bar && !bar->isHidden() ? bar->geometry().bottom() + 1 : 0;
}

void SheetWindow::place()
{
    if (!m_window)
        return;
    const int width = std::max(1, std::min(m_preferredWidth, m_window->width() - 2 * sideRoom));
    int height = sizeHint().height();
    if (layout() && layout()->hasHeightForWidth())
        height = layout()->totalHeightForWidth(width);
    height = std::max(height, minimumSizeHint().height());
    const QPoint origin = m_window->mapToGlobal(QPoint(0, 0));
    setGeometry(origin.x() + (m_window->width() - width) / 2, origin.y() + topOffsetIn(m_window),
                width, height);
}

bool SheetWindow::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    // Content that grew or shrank (a longer progress text) takes the sheet's size with it.
    if (event->type() == QEvent::LayoutRequest && isVisible())
        place();
    return handled;
}

void SheetWindow::reject()
{
    if (m_dismissable)
        QDialog::reject();
}

bool SheetWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && isVisible()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            place();
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SheetWindow::showEvent(QShowEvent *event)
{
    place();
    QDialog::showEvent(event);
}

void SheetWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // The title bar's shadow falls on the sheet's top, so the sheet seems to come from under it.
    QLinearGradient shade(0, 0, 0, 8);
    const bool dark = m_appearance == GFAppWindow::Appearance::VibrantDark;
    shade.setColorAt(0, QColor(0, 0, 0, dark ? 90 : 36));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    painter.fillRect(QRect(0, 0, width(), 8), shade);
    painter.setPen(StatusLook::borderColor(m_appearance));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, -1, -1, -1)); // no line along the top edge
}

} // namespace browser
