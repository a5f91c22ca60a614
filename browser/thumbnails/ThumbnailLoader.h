#pragma once

#include "browser/thumbnails/FreedesktopThumbnailStore.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace browser {

class ThumbnailProducer;

// Makes thumbnails on worker threads, in the order the view wants them: the view hands over the
// thumbnails of the items it shows now, and that list replaces whatever was still waiting, so
// items that scrolled out of sight are never decoded and the visible ones always come first.
// Thumbnails already being made finish and are reported all the same.
//
// A request comes in two stages. The first answers from the thumbnail cache or the photo's
// embedded preview in about a millisecond; when the preview is smaller than the thumbnail, the
// producer answers with a stand-in, reported by `previewLoaded`, and the request comes back for
// its sharp stage once every first stage waiting is made and has reached the main thread: each
// cell in sight shows a picture before any photo is decoded.
//
// Main thread only (results are delivered on it); the producer runs on the workers, which give
// way to the main thread when both want a core. Destroying the loader drops what is waiting and
// waits for the thumbnails being made.
class ThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    enum class Stage { First, Sharp };
    struct Request
    {
        QString path;
        FreedesktopThumbnailStore::SizeClass sizeClass =
            FreedesktopThumbnailStore::SizeClass::Normal;
        // Sharp: the stand-in is shown already, only the decoded thumbnail is wanted.
        Stage stage = Stage::First;
        // The pixels a thumbnail of the given size is drawn at. When set, the image reported
        // is scaled to them on the worker, so the interface thread only copies it to the
        // screen.
        std::function<QSize(const QSize &thumbnailSize)> displaySize = {};
    };
    struct Produced
    {
        QImage image; // null: the file cannot be decoded
        bool fromStore = false;
        // False for a first stage's stand-in; the request then goes on to its sharp stage.
        bool final = true;
        // The size the thumbnail will have; a stand-in's image may be smaller.
        QSize thumbnailSize = QSize();
    };
    // Makes one thumbnail; called on a worker thread, possibly several at once.
    using Producer = std::function<Produced(const Request &)>;

    // Thumbnails from the desktop's thumbnail cache, or made and stored there, on every core.
    explicit ThumbnailLoader(QObject *parent = nullptr);
    // Thumbnails made by `producer`, in its two stages, on every core.
    explicit ThumbnailLoader(std::shared_ptr<const ThumbnailProducer> producer,
                             QObject *parent = nullptr);
    ThumbnailLoader(Producer producer, int threads, QObject *parent = nullptr);
    ~ThumbnailLoader() override;

    // Replaces the waiting requests by `requests`, in this order. A request for a path that is
    // being made right now is not queued again; its sharp stage, once queued, stays queued while
    // the path is wanted.
    void setWanted(const std::vector<Request> &requests);
    // While held, no sharp stage starts (those running finish): a view holds them while it paints
    // a screen of first pictures, which would otherwise share the cores with decoding. Holds are
    // counted; each is released once.
    void holdSharpStages();
    void releaseSharpStages();
    // Requests waiting for a worker (either stage).
    int waitingCount() const;
    // Requests waiting or being made.
    int pendingCount() const;
    // Whether a first stage is still waiting, being made or not yet reported: while one is, more
    // first pictures of the screen are on their way.
    bool firstStagesPending() const;
    // Whether `path` has a request waiting or being made: a stand-in reported while it has none
    // lost its sharp stage on the way, and must be asked for again.
    bool isPending(const QString &path) const;
    // Thumbnails made so far (stand-ins not counted), how many of them came from the thumbnail
    // cache, and the stand-ins reported.
    qint64 producedCount() const { return m_produced; }
    qint64 fromStoreCount() const { return m_fromStore; }
    qint64 standInCount() const { return m_standIns; }

signals:
    // A thumbnail is ready; `image` is null when the file cannot be decoded. `thumbnailSize` is
    // the thumbnail's own size, which `image` has unless it was scaled for display.
    void thumbnailLoaded(const QString &path, FreedesktopThumbnailStore::SizeClass sizeClass,
                         const QImage &image, bool fromStore, const QSize &thumbnailSize);
    // A stand-in for the thumbnail is ready, to be drawn where a thumbnail of `thumbnailSize`
    // would be; the thumbnail follows unless the request is dropped from the waiting list first.
    void previewLoaded(const QString &path, FreedesktopThumbnailStore::SizeClass sizeClass,
                       const QImage &image, const QSize &thumbnailSize);

private:
    struct Shared;

    void startWorkers();
    void deliver(const Request &request, const Produced &produced);

    std::shared_ptr<Shared> m_shared;
    QThreadPool m_pool;
    int m_threads;
    qint64 m_produced = 0;
    qint64 m_fromStore = 0;
    qint64 m_standIns = 0;
};

} // namespace browser
