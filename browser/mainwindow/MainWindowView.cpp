#include "browser/mainwindow/MainWindowView.h"

#include "browser/grid/PSImageBrowserView.h"
#include "browser/preview/DragDropImageView.h"
#include "browser/preview/NSSwipableBox.h"
#include "browser/preview/PreviewControlBar.h"
#include "browser/preview/PreviewOverlayController.h"

#include <QPainter>
#include <QPalette>

// The images of the browser's own resources live in this library; make sure they are loaded.
static void initialiseBrowserResources()
{
    Q_INIT_RESOURCE(browser);
}

namespace browser {

QImage MainWindowView::showMoreImage()
{
    initialiseBrowserResources();
    return QImage(QStringLiteral(":/browser/ShowMore.png"));
}

MainWindowView::MainWindowView(UserDefaultsController &defaults, NotificationCenter &center,
                               QWidget *parent)
    : QWidget(parent)
    , m_grid(new PSImageBrowserView(this, &defaults))
    , m_previewLayer(new QWidget(this))
    , m_previewBox(new NSSwipableBox(m_previewLayer, &center))
    , m_fullImage(new DragDropImageView)
    , m_controlBar(std::make_unique<PreviewOverlayController>(this, &center))
{
    initialiseBrowserResources();
    // The grain is stored as grey; in the window's own pixel format it fills twice as fast, and
    // it is filled under the whole grid on every frame the grid scrolls.
    m_pattern = QImage(QStringLiteral(":/browser/Noise.png")).convertToFormat(QImage::Format_RGB32);
    setObjectName(QStringLiteral("windowBackgroundView"));
    // Every pixel is painted opaque here: the window beneath is not painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_grid->setObjectName(QStringLiteral("imageBrowserView"));
    m_grid->setBackgroundColor(Qt::transparent);
    m_grid->setContentInsets(contentTopInset());

    // The preview is a black layer over the grid and the title bar's area.
    m_previewLayer->setObjectName(QStringLiteral("overlayWindowBackgroundView"));
    m_previewLayer->setAutoFillBackground(true);
    QPalette black = m_previewLayer->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_previewLayer->setPalette(black);
    m_previewLayer->hide();
    m_previewBox->setObjectName(QStringLiteral("previewBox"));
    m_previewBox->setContentView(m_fullImage);
    m_fullImage->setObjectName(QStringLiteral("fullImage"));

    m_controlBar->view()->hide();
    m_controlBar->view()->raise();
    layOut();
}

MainWindowView::~MainWindowView() = default;

void MainWindowView::setEmptyPanel(QWidget *panel)
{
    m_emptyPanel = panel;
    if (!panel)
        return;
    panel->setParent(this);
    panel->stackUnder(m_previewLayer);
    layOut();
}

void MainWindowView::setPlainBlackBackground(bool black)
{
    if (m_black == black)
        return;
    m_black = black;
    update();
}

void MainWindowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_black || m_pattern.isNull())
        painter.fillRect(rect(), m_black ? QColor(Qt::black) : QColor(236, 236, 236));
    else
        painter.fillRect(rect(), QBrush(m_pattern));
}

void MainWindowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void MainWindowView::layOut()
{
    m_grid->setGeometry(rect());
    m_previewLayer->setGeometry(rect());
    m_previewBox->setGeometry(m_previewLayer->rect());
    if (m_emptyPanel) {
        const QSize size = m_emptyPanel->sizeHint().boundedTo(this->size());
        QRect panel(QPoint(0, 0), size);
        panel.moveCenter(rect().center());
        m_emptyPanel->setGeometry(panel);
    }
    QWidget *bar = m_controlBar->view();
    const QSize barSize = bar->sizeHint();
    bar->setGeometry((width() - barSize.width()) / 2,
                     height() - controlBarBottomMargin() - barSize.height(), barSize.width(),
                     barSize.height());
}

} // namespace browser
