/*
 * Keeps the shown path and photo size, asks the decoder for a picture sized to the view's device
 * pixels, and puts each result into the view. A single-shot timer, restarted by every resize of
 * the view, asks again once resizing stops if the pixel size changed.
 */
#include "browser/preview/PreviewPhotoPresenter.h"

#include "browser/preview/DragDropImageView.h"
#include "browser/preview/PreviewImageDecoder.h"
#include "photolibrary/PhotoImageLoader.h"

#include <QEvent>

namespace browser {

PreviewPhotoPresenter::PreviewPhotoPresenter(DragDropImageView *view, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_watched(view)
    , m_decoder(new PreviewImageDecoder(this))
{
    m_resizeRest.setSingleShot(true);
    m_resizeRest.setInterval(resizeRestMilliseconds);
    connect(&m_resizeRest, &QTimer::timeout, this, [this] {
        // A view resized back to the size of the last request decodes nothing new.
        if (m_view && !m_path.isEmpty() && viewPixels() != m_decodedFor)
            requestDecode();
    });
    connect(m_decoder, &PreviewImageDecoder::imageDecoded, this,
            [this](quint64, const QImage &image) {
                if (!m_view)
                    return;
                // The photo's own size goes with the picture as its logical size; a null picture
                // gets an empty size.
                m_view->setImage(image, image.isNull() ? QSizeF() : QSizeF(m_photoSize));
                emit photoShown(m_path);
            });
    m_view->installEventFilter(this);
}

PreviewPhotoPresenter::~PreviewPhotoPresenter()
{
    if (m_view)
        m_view->removeEventFilter(this);
}

void PreviewPhotoPresenter::showPhoto(const QString &path, bool keepShown)
{
    m_path = path;
    const auto size =
        path.isEmpty() ? std::nullopt : photolibrary::PhotoImageLoader::displaySize(path);
    m_photoSize = size.value_or(QSize());
    if (!m_view)
        return;
    if (!size) {
        // Cancelling keeps an earlier decode from refilling the emptied view later.
        m_decoder->cancel();
        m_view->setImage({});
        emit photoShown(path);
        return;
    }
    if (!keepShown)
        m_view->setImage({});
    requestDecode();
}

bool PreviewPhotoPresenter::isDecoding() const
{
    return m_decoder->isBusy();
}

QSize PreviewPhotoPresenter::viewPixels() const
{
    // Device pixels, at least 64 by 64: an 800x600 view at ratio 2 asks for 1600x1200, a 10x10
    // view for 64x64.
    return (m_view->size() * m_view->devicePixelRatioF()).expandedTo({64, 64});
}

void PreviewPhotoPresenter::requestDecode()
{
    m_decodedFor = viewPixels();
    m_decoder->request(m_path, m_decodedFor);
}

bool PreviewPhotoPresenter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watched && event->type() == QEvent::Resize && !m_path.isEmpty())
        m_resizeRest.start();
    return QObject::eventFilter(watched, event);
}

} // namespace browser
