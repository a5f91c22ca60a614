#pragma once

#include <QAbstractButton>

namespace toolkit {

// One of the three round window buttons of a custom title bar: close, minimise or zoom. Draws a
// small circle with its symbol in the palette's window-text colour; the close button turns red
// under the pointer. Main thread only.
class WindowControlButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Kind { Close, Minimise, Zoom };

    explicit WindowControlButton(Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    // The diameter of the circle; the button is this size.
    static int diameter() { return 14; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Kind m_kind;
    bool m_hovered = false;
};

} // namespace toolkit
