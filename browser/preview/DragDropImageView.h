#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <optional>

namespace browser {

class DragDropImageViewDelegate;

// The preview's large image view. It shows one image, scaled with its proportions kept (down
// only, or up and down), centred. Releasing the mouse reports the click to the delegate: a single
// click as a click, a double click as a double click, and nothing for a triple click or more.
//
// With `allowDrag` off, pressing on the image starts no drag; dragging moves the window instead
// while the window lets its background move it. With `allowDrop` off nothing can be dropped
// onto it. Both start on and are turned off by the main window controller.
//
// Main thread only.
class DragDropImageView : public QWidget
{
    Q_OBJECT
public:
    enum class ImageScaling { ProportionallyDown, ProportionallyUpOrDown };

    explicit DragDropImageView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    // Shows `image` standing for a picture of `size` (a photo decoded smaller than its own size
    // is still laid out as the photo); an empty size takes the image's own.
    void setImage(const QImage &image, const QSizeF &size);
    QImage image() const { return m_image; }
    // The size of the picture the image stands for.
    QSizeF imageSize() const;
    ImageScaling imageScaling() const { return m_scaling; }
    void setImageScaling(ImageScaling scaling);
    // Where the image is drawn in the view now.
    QRectF imageRect() const;

    // Not owned; must outlive the view or be reset.
    void setDelegate(DragDropImageViewDelegate *delegate) { m_delegate = delegate; }
    DragDropImageViewDelegate *delegate() const { return m_delegate; }

    bool allowDrag() const { return m_allowDrag; }
    void setAllowDrag(bool allow) { m_allowDrag = allow; }
    bool allowDrop() const { return m_allowDrop; }
    void setAllowDrop(bool allow);

    // Dragging on the view may move the window; a click into an inactive window acts at once.
    bool mouseDownCanMoveWindow() const { return true; }
    bool acceptsFirstMouse() const { return true; }

    // The frame `window` takes to show the image at its own size, at the window's current
    // position: the image's size plus the window's frame around its content.
    QRect standardFrameForWindow(const QWidget *window) const;

    // The number of presses in a row the last press made (1, 2, 3 ...).
    int clickCount() const { return m_clickCount; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void countPress(const QMouseEvent &event);
    bool windowMovesByBackground() const;

    QImage m_image;
    QSizeF m_imageSize;
    ImageScaling m_scaling = ImageScaling::ProportionallyDown;
    DragDropImageViewDelegate *m_delegate = nullptr;
    bool m_allowDrag = true;
    bool m_allowDrop = true;
    int m_clickCount = 0;
    std::optional<quint64> m_lastPressTime;
    QPoint m_lastPressPosition;
    std::optional<QPoint> m_pressPosition;
    bool m_moving = false;
};

} // namespace browser
