/*
 * Shows one image and turns left-button input into clicks, a copy drag of the image, or a system
 * move of the window. A press records the click count and press position. A move past the
 * start-drag distance sets m_moving, and then the release reports nothing. A release without
 * movement reports a count of 1 or 2 to the delegate. Drops take only the first URL. It is loaded
 * with the photo loader, shown, and then reported to the delegate.
 */
#include "browser/preview/DragDropImageView.h"

#include "browser/preview/DragDropImageViewDelegate.h"
#include "browser/window/GFAppWindow.h"
#include "photolibrary/PhotoImageLoader.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QWindow>

namespace browser {

DragDropImageView::DragDropImageView(QWidget *parent)
    : QWidget(parent)
{
    // Goes through setAllowDrop so that Qt's acceptDrops is turned on as well; the field's initial
    // value alone would not do that.
    setAllowDrop(true);
}

void DragDropImageView::setImage(const QImage &image)
{
    setImage(image, QSizeF());
}

void DragDropImageView::setImage(const QImage &image, const QSizeF &size)
{
    m_image = image;
    m_imageSize = size;
    update();
}

QSizeF DragDropImageView::imageSize() const
{
    if (m_image.isNull())
        return {};
    // An empty stored size falls back to the image's device-independent size, which is its pixel
    // size divided by its device pixel ratio.
    return m_imageSize.isEmpty() ? m_image.deviceIndependentSize() : m_imageSize;
}

void DragDropImageView::setImageScaling(ImageScaling scaling)
{
    m_scaling = scaling;
    update();
}

void DragDropImageView::setAllowDrop(bool allow)
{
    m_allowDrop = allow;
    setAcceptDrops(allow);
}

QRectF DragDropImageView::imageRect() const
{
    if (m_image.isNull())
        return {};
    QSizeF shown = imageSize();
    const QSizeF box = size();
    // Scales when the picture overflows in either direction, or always when scaling up is allowed.
    // Example: 400x300 in a 200x200 view becomes 200x150 at (0, 25). With ProportionallyDown,
    // 100x50 stays 100x50 at (50, 75).
    const bool larger = shown.width() > box.width() || shown.height() > box.height();
    if (larger || m_scaling == ImageScaling::ProportionallyUpOrDown)
        shown = shown.scaled(box, Qt::KeepAspectRatio);
    return {(box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2, shown.width(),
            shown.height()};
}

QRect DragDropImageView::standardFrameForWindow(const QWidget *window) const
{
    if (!window || m_image.isNull())
        return window ? window->frameGeometry() : QRect();
    // frameExtra is the window's frame around its content: the frame geometry size minus the
    // client geometry size.
    const QSize frameExtra = window->frameGeometry().size() - window->geometry().size();
    return {window->frameGeometry().topLeft(), imageSize().toSize() + frameExtra};
}

void DragDropImageView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(imageRect(), m_image);
}

void DragDropImageView::countPress(const QMouseEvent &event)
{
    const quint64 time = event.timestamp();
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    const QPoint position = event.position().toPoint();
    // A press continues the run only within the double-click interval and distance of the previous
    // press. The time >= check keeps the unsigned subtraction from wrapping. Example: with a 400
    // ms interval, presses at 1000 and 1300 give 2, and a third at 1900 restarts at 1.
    const bool continues = m_lastPressTime && time >= *m_lastPressTime &&
                           time - *m_lastPressTime <= quint64(interval) &&
                           (position - m_lastPressPosition).manhattanLength() <= distance;
    m_clickCount = continues ? m_clickCount + 1 : 1;
    m_lastPressTime = time;
    m_lastPressPosition = position;
}

bool DragDropImageView::windowMovesByBackground() const
{
    const auto *appWindow = qobject_cast<const GFAppWindow *>(window());
    return appWindow && appWindow->isMovableByWindowBackground();
}

void DragDropImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    countPress(*event);
    m_pressPosition = event->position().toPoint();
    // Clearing m_moving lets this press start a new drag or move.
    m_moving = false;
    // Taken here either way: the press never goes on to start anything else.
    event->accept();
}

void DragDropImageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click arrives as its own event type.
    mousePressEvent(event);
}

void DragDropImageView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    // Acts only once per press. After m_moving is set, later moves are ignored until the release.
    if (!m_pressPosition || !(event->buttons() & Qt::LeftButton) || m_moving)
        return;
    if ((event->position().toPoint() - *m_pressPosition).manhattanLength() <
        QApplication::startDragDistance())
        return;
    m_moving = true;
    if (m_allowDrag && !m_image.isNull()) {
        auto *drag = new QDrag(this); // deleted by Qt when the drag ends
        auto mime = std::make_unique<QMimeData>();
        mime->setImageData(m_image);
        drag->setMimeData(mime.release());
        // Returns after the drag, so a drag never also moves the window.
        drag->exec(Qt::CopyAction);
        return;
    }
    // Without a drag (drags off or no image), the window moves only if it is a GFAppWindow movable
    // by its background and has a native window.
    if (windowMovesByBackground() && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
}

void DragDropImageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // A release that ends a drag or a window move reports no click.
    const bool moved = m_moving;
    m_pressPosition.reset();
    m_moving = false;
    if (moved || !m_delegate)
        return;
    // Counts of 3 or more report nothing.
    if (m_clickCount == 1)
        m_delegate->userDidClick(*event);
    else if (m_clickCount == 2)
        m_delegate->userDidDoubleClick(*event);
}

void DragDropImageView::dragEnterEvent(QDragEnterEvent *event)
{
    // Only the first URL is checked; any others are ignored.
    if (m_allowDrop && event->mimeData()->hasUrls() &&
        event->mimeData()->urls().first().isLocalFile())
        event->acceptProposedAction();
    else
        event->ignore();
}

void DragDropImageView::dropEvent(QDropEvent *event)
{
    if (!m_allowDrop || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    const QString path = event->mimeData()->urls().first().toLocalFile();
    // The image is loaded before anything changes, so a file that fails to load leaves the view
    // and the delegate untouched.
    const QImage image = photolibrary::PhotoImageLoader::load(path);
    if (image.isNull()) {
        event->ignore();
        return;
    }
    // Called without a size, so imageSize becomes the loaded image's own size.
    setImage(image);
    event->acceptProposedAction();
    if (m_delegate)
        m_delegate->dropComplete(path);
}

} // namespace browser
