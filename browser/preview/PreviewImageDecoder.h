#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace browser {

// Decodes the previewed photo off the main thread, straight to the size it is shown at, so that
// even a 200-megapixel photo never stands whole in memory (a scaled decode reads the file in
// strips and keeps only the reduced picture).
//
// Every request supersedes the ones before it: stepping on to the next photo never waits for the
// decode of the previous one. A request that has not started when a newer one arrives is skipped;
// one that is running finishes on its thread, and its result is dropped. Only the newest
// request's picture is reported, once, by `imageDecoded`; a photo that cannot be read (missing,
// not an image, or refused as implausibly large for its file) reports a null image.
//
// Requests and the signal belong to the main thread (the decoder's thread). At most two decodes
// run at once: the newest and, at worst, one that was superseded while running. Destroying the
// decoder waits for running decodes to end.
class PreviewImageDecoder : public QObject
{
    Q_OBJECT
public:
    explicit PreviewImageDecoder(QObject *parent = nullptr);
    ~PreviewImageDecoder() override;

    // Asks for the photo at `path`, fitted into `bounds` pixels with its proportions kept, and
    // never larger than the photo itself. Answers the request's ticket.
    quint64 request(const QString &path, const QSize &bounds);
    // Drops every pending and running request; nothing is reported until the next request.
    void cancel();
    // The ticket of the newest request.
    quint64 currentTicket() const { return m_newest->load(); }
    // True while the newest request has not reported yet.
    bool isBusy() const { return m_reported != m_newest->load(); }

    // Waits up to `msecs` for every running decode to end; true when none runs any more. A
    // result still on its way is delivered by the event loop afterwards (or dropped).
    bool waitForDone(int msecs) { return m_pool.waitForDone(msecs); }

    // The size a photo of `photo` pixels is decoded to for `bounds`: scaled down to fit, with its
    // proportions kept, or its own size when it already fits.
    static QSize shownSize(const QSize &photo, const QSize &bounds);

signals:
    void imageDecoded(quint64 ticket, const QImage &image);

private:
    void deliver(quint64 ticket, const QImage &image);

    // Shared with the decoding threads, which read it to skip and drop superseded work.
    std::shared_ptr<std::atomic<quint64>> m_newest;
    quint64 m_reported = 0;
    QThreadPool m_pool;
};

} // namespace browser
