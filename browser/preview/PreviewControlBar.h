#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

class QToolButton;

namespace browser {

// The preview's control bar: a rounded, light, slightly translucent strip holding the previous,
// close, next, share and download buttons. It always keeps the light look, whatever the window
// around it shows. Main thread only.
class PreviewControlBar : public QWidget
{
    Q_OBJECT
public:
    enum class Glyph { Previous, Next, Close, Share, Download };

    explicit PreviewControlBar(QWidget *parent = nullptr);

    QToolButton *previousButton() const { return m_previous; }
    QToolButton *closeButton() const { return m_close; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *shareButton() const { return m_share; }
    QToolButton *downloadButton() const { return m_download; }

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    // Gives the bar and its buttons the light look.
    void setLightAppearance();

    // The button symbol, drawn for the bar's light look.
    static QIcon iconForGlyph(Glyph glyph, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *makeButton(Glyph glyph);

    QToolButton *m_previous;
    QToolButton *m_close;
    QToolButton *m_next;
    QToolButton *m_share;
    QToolButton *m_download;
    qreal m_cornerRadius = 0;
};

} // namespace browser
