#pragma once

#include <QColor>
#include <QList>
#include <QPoint>
#include <QWidget>

class QLabel;

namespace toolkit {

class WindowControlButton;

// The title bar of a frameless window, drawn by the application itself: the close, minimise and
// zoom buttons at the left, the title centred, a translucent background with a hairline at the
// bottom. Accessory views make it taller. Dragging the bar moves the window; a double click asks
// to zoom it.
//
// The bar does not place its buttons vertically; its window does (`layoutChanged` tells it when).
// Main thread only.
class TitleBarView : public QWidget
{
    Q_OBJECT
public:
    explicit TitleBarView(QWidget *parent = nullptr);

    // The height of a bar without accessories.
    static int standardHeight() { return 28; }

    WindowControlButton *closeButton() const { return m_close; }
    WindowControlButton *minimiseButton() const { return m_minimise; }
    WindowControlButton *zoomButton() const { return m_zoom; }
    QLabel *titleLabel() const { return m_title; }

    // Adds `accessory` below the standard strip; the bar grows by its height. The bar owns it.
    void addAccessoryView(QWidget *accessory);
    QList<QWidget *> accessoryViews() const { return m_accessories; }
    // The height the bar wants: the standard height plus every accessory's.
    int preferredHeight() const;

    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &color);
    QColor separatorColor() const { return m_separator; }
    void setSeparatorColor(const QColor &color);

signals:
    void closeRequested();
    void minimiseRequested();
    void zoomRequested();
    // The bar was laid out again (resized): its window re-centres the buttons.
    void layoutChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void layOutTitle();

    WindowControlButton *m_close;
    WindowControlButton *m_minimise;
    WindowControlButton *m_zoom;
    QLabel *m_title;
    QList<QWidget *> m_accessories;
    QColor m_background{246, 246, 246, 235};
    QColor m_separator{0, 0, 0, 40};
    // Moving the window by hand where the window system cannot move it for us.
    bool m_dragging = false;
    QPoint m_dragOffset;
};

} // namespace toolkit
