#include "browser/preview/PreviewImageDecoder.h"

#include "photolibrary/PhotoImageLoader.h"

#include <QMetaObject>

namespace browser {

PreviewImageDecoder::PreviewImageDecoder(QObject *parent)
    : QObject(parent)
    , m_newest(std::make_shared<std::atomic<quint64>>(0))
{
    m_pool.setMaxThreadCount(2);
    m_pool.setObjectName(QStringLiteral("preview-decoder"));
}

PreviewImageDecoder::~PreviewImageDecoder()
{
    cancel();
    m_pool.clear();
    m_pool.waitForDone();
}

QSize PreviewImageDecoder::shownSize(const QSize &photo, const QSize &bounds)
{
    if (photo.isEmpty() || bounds.isEmpty())
        return {};
    if (photo.width() <= bounds.width() && photo.height() <= bounds.height())
        return photo;
    return photo.scaled(bounds, Qt::KeepAspectRatio).expandedTo({1, 1});
}

quint64 PreviewImageDecoder::request(const QString &path, const QSize &bounds)
{
    const quint64 ticket = m_newest->fetch_add(1) + 1;
    // Requests that have not started are of no use any more.
    m_pool.clear();
    const std::shared_ptr<std::atomic<quint64>> newest = m_newest;
    m_pool.start([this, newest, ticket, path, bounds] {
        if (newest->load() != ticket)
            return;
        QImage image;
        if (const auto photo = photolibrary::PhotoImageLoader::displaySize(path)) {
            const QSize size = shownSize(*photo, bounds);
            if (newest->load() == ticket && !size.isEmpty())
                image = photolibrary::PhotoImageLoader::loadScaled(path, size);
        }
        if (newest->load() != ticket)
            return;
        // The destructor waits for this thread, so the decoder still exists here; the queued
        // call is dropped if it is destroyed before the call runs.
        QMetaObject::invokeMethod(
            this, [this, ticket, image] { deliver(ticket, image); }, Qt::QueuedConnection);
    });
    return ticket;
}

void PreviewImageDecoder::cancel()
{
    m_reported = m_newest->fetch_add(1) + 1;
    m_pool.clear();
}

void PreviewImageDecoder::deliver(quint64 ticket, const QImage &image)
{
    // A newer request may have come in while this result travelled.
    if (ticket != m_newest->load() || ticket == m_reported)
        return;
    m_reported = ticket;
    emit imageDecoded(ticket, image);
}

} // namespace browser
