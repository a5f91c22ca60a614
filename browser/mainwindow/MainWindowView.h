#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

namespace browser {

class DragDropImageView;
class NotificationCenter;
class NSSwipableBox;
class PreviewOverlayController;
class PSImageBrowserView;
class UserDefaultsController;

// The main window's content, built once: the patterned (or, in the dark look, black) window
// background, the photo grid filling it below the title bar, a place for the empty panel over the
// grid, and the preview: a black layer over everything with the swipeable box and the large image
// view in it, and the control bar centred 30 pixels above the bottom edge. It only lays its views
// out and paints the background; what is shown when is the main window controller's business.
// Main thread only.
class MainWindowView : public QWidget
{
    Q_OBJECT
public:
    // The room kept free above the grid's cells, under the window's title bar.
    static constexpr int contentTopInset() { return 43; }
    // The control bar's distance from the bottom edge.
    static constexpr int controlBarBottomMargin() { return 30; }

    // `defaults` is the controller the grid's size follows; `center` is the event bus the
    // preview's views post on. Both must outlive the view.
    MainWindowView(UserDefaultsController &defaults, NotificationCenter &center,
                   QWidget *parent = nullptr);
    ~MainWindowView() override;

    // The picture of the show-more tile.
    static QImage showMoreImage();

    PSImageBrowserView *imageBrowserView() const { return m_grid; }
    QWidget *overlayWindowBackgroundView() const { return m_previewLayer; }
    NSSwipableBox *previewBox() const { return m_previewBox; }
    DragDropImageView *fullImage() const { return m_fullImage; }
    PreviewOverlayController *previewOverlayController() const { return m_controlBar.get(); }

    // The panel shown instead of the grid when there are no photos; the view takes it over and
    // keeps it centred.
    void setEmptyPanel(QWidget *panel);
    QWidget *emptyPanel() const { return m_emptyPanel; }

    // Black without pattern (dark look, full screen), or the light grain pattern.
    void setPlainBlackBackground(bool black);
    bool hasPlainBlackBackground() const { return m_black; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    PSImageBrowserView *m_grid;
    QWidget *m_previewLayer;
    NSSwipableBox *m_previewBox;
    DragDropImageView *m_fullImage;
    std::unique_ptr<PreviewOverlayController> m_controlBar;
    QWidget *m_emptyPanel = nullptr;
    QImage m_pattern;
    bool m_black = false;
};

} // namespace browser
