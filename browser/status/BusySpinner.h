#pragma once

#include <QTimer>
#include <QWidget>

namespace browser {

// An indeterminate busy indicator: twelve spokes around a centre, the bright one going round while
// it animates. Drawn in the palette's window-text colour. Main thread only.
class BusySpinner : public QWidget
{
    Q_OBJECT
public:
    explicit BusySpinner(QWidget *parent = nullptr);

    // Starts the animation, or keeps it going when it runs already.
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_timer.isActive(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_timer;
    int m_step = 0;
};

} // namespace browser
