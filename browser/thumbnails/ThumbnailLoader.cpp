#include "browser/thumbnails/ThumbnailLoader.h"

#include "browser/thumbnails/SmoothScaling.h"
#include "browser/thumbnails/ThumbnailProducer.h"
#include "platform/ThreadPriority.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <set>

namespace browser {

// What the main thread and the workers share, under one lock.
struct ThumbnailLoader::Shared
{
    Producer producer;
    mutable std::mutex mutex;
    std::deque<Request> waiting;
    // Sharp stages, taken once no first picture waits or is on its way to the main thread, and no
    // view holds them.
    std::deque<Request> sharp;
    // Paths being made, or made and not yet delivered.
    std::multiset<QString> running;
    // First stages taken by a worker and not yet delivered, and those of them made already.
    int firstStagesRunning = 0;
    int firstStagesUndelivered = 0;
    int activeWorkers = 0;
    bool stopping = false;
    int sharpHolds = 0;

    // Decoding waits until the first pictures made have reached the interface thread, which
    // would otherwise wait for a core to take them; a first stage that hangs (a dead drive)
    // holds back nothing.
    bool sharpMayStart() const { return firstStagesUndelivered == 0 && sharpHolds == 0; }
    // The queue a worker takes from next.
    std::deque<Request> &nextQueue()
    {
        return !waiting.empty() || !sharpMayStart() ? waiting : sharp;
    }
    // Requests a worker could take now.
    int runnable() const { return int(waiting.size() + (sharpMayStart() ? sharp.size() : 0)); }
};

namespace {

// The thumbnail's own size recorded, and the image brought to the pixels it is drawn at.
void prepareForDisplay(const ThumbnailLoader::Request &request, ThumbnailLoader::Produced &produced)
{
    if (produced.image.isNull())
        return;
    if (!produced.thumbnailSize.isValid())
        produced.thumbnailSize = produced.image.size();
    if (!request.displaySize)
        return;
    const QSize pixels = request.displaySize(produced.thumbnailSize);
    if (!pixels.isEmpty() && pixels != produced.image.size())
        produced.image = smoothlyScaled(produced.image, pixels);
}

ThumbnailLoader::Producer inStages(std::shared_ptr<const ThumbnailProducer> producer)
{
    return [producer = std::move(producer)](const ThumbnailLoader::Request &request) {
        const ThumbnailProducer::Result result =
            request.stage == ThumbnailLoader::Stage::First
                ? producer->produceFirst(request.path, request.sizeClass, request.displaySize)
                : producer->produceSharp(request.path, request.sizeClass);
        return ThumbnailLoader::Produced{result.image, result.fromStore, result.final,
                                         result.thumbnailSize};
    };
}

} // namespace

ThumbnailLoader::ThumbnailLoader(QObject *parent)
    : ThumbnailLoader(std::make_shared<ThumbnailProducer>(FreedesktopThumbnailStore()), parent)
{}

ThumbnailLoader::ThumbnailLoader(std::shared_ptr<const ThumbnailProducer> producer, QObject *parent)
    : ThumbnailLoader(inStages(std::move(producer)), std::max(2, QThread::idealThreadCount()),
                      parent)
{}

ThumbnailLoader::ThumbnailLoader(Producer producer, int threads, QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
    , m_threads(std::max(1, threads))
{
    m_shared->producer = std::move(producer);
    m_pool.setMaxThreadCount(m_threads);
}

ThumbnailLoader::~ThumbnailLoader()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
        m_shared->waiting.clear();
        m_shared->sharp.clear();
    }
    m_pool.waitForDone();
}

void ThumbnailLoader::setWanted(const std::vector<Request> &requests)
{
    {
        const std::lock_guard lock(m_shared->mutex);
        // A sharp stage queued by a worker stays queued while its path is still wanted: its
        // stand-in may not have reached the view yet, and the view asks again for a first
        // picture it has not seen.
        std::set<QString> sharpBefore;
        for (const Request &request : m_shared->sharp)
            sharpBefore.insert(request.path);
        m_shared->waiting.clear();
        m_shared->sharp.clear();
        std::set<QString> queued;
        for (Request request : requests) {
            if (!queued.insert(request.path).second)
                continue;
            if (sharpBefore.count(request.path))
                request.stage = Stage::Sharp;
            else if (m_shared->running.count(request.path))
                continue;
            (request.stage == Stage::First ? m_shared->waiting : m_shared->sharp)
                .push_back(request);
        }
    }
    startWorkers();
}

void ThumbnailLoader::holdSharpStages()
{
    const std::lock_guard lock(m_shared->mutex);
    ++m_shared->sharpHolds;
}

void ThumbnailLoader::releaseSharpStages()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->sharpHolds = std::max(0, m_shared->sharpHolds - 1);
    }
    startWorkers();
}

int ThumbnailLoader::waitingCount() const
{
    const std::lock_guard lock(m_shared->mutex);
    return int(m_shared->waiting.size() + m_shared->sharp.size());
}

int ThumbnailLoader::pendingCount() const
{
    const std::lock_guard lock(m_shared->mutex);
    return int(m_shared->waiting.size() + m_shared->sharp.size() + m_shared->running.size());
}

bool ThumbnailLoader::firstStagesPending() const
{
    const std::lock_guard lock(m_shared->mutex);
    return !m_shared->waiting.empty() || m_shared->firstStagesRunning > 0;
}

bool ThumbnailLoader::isPending(const QString &path) const
{
    const std::lock_guard lock(m_shared->mutex);
    const auto isFor = [&path](const Request &request) { return request.path == path; };
    return m_shared->running.count(path) > 0 ||
           std::any_of(m_shared->sharp.begin(), m_shared->sharp.end(), isFor) ||
           std::any_of(m_shared->waiting.begin(), m_shared->waiting.end(), isFor);
}

void ThumbnailLoader::startWorkers()
{
    int toStart = 0;
    {
        const std::lock_guard lock(m_shared->mutex);
        toStart = std::min(m_shared->runnable(), m_threads - m_shared->activeWorkers);
        m_shared->activeWorkers += std::max(0, toStart);
    }
    for (int i = 0; i < toStart; ++i) {
        // Each worker takes requests until none that it may take is waiting. It holds the shared
        // state, never the loader, and reaches the loader only through a queued call guarded by a
        // QPointer.
        m_pool.start([shared = m_shared, loader = QPointer<ThumbnailLoader>(this)] {
            // Decoding gives way to painting: the first pictures of a screen must not wait for
            // the sharp thumbnails being decoded beside them.
            platform::lowerCurrentThreadPriorityOnce();
            for (;;) {
                Request request;
                {
                    const std::lock_guard lock(shared->mutex);
                    std::deque<Request> &queue = shared->nextQueue();
                    if (shared->stopping || queue.empty()) {
                        --shared->activeWorkers;
                        return;
                    }
                    request = queue.front();
                    queue.pop_front();
                    shared->running.insert(request.path);
                    if (request.stage == Stage::First)
                        ++shared->firstStagesRunning;
                }
                Produced produced = shared->producer(request);
                prepareForDisplay(request, produced);
                if (request.stage == Stage::First) {
                    const std::lock_guard lock(shared->mutex);
                    ++shared->firstStagesUndelivered;
                    // The sharp stage waits behind the first stages.
                    if (!produced.final && !shared->stopping)
                        shared->sharp.push_back(
                            {request.path, request.sizeClass, Stage::Sharp, request.displaySize});
                }
                QMetaObject::invokeMethod(
                    loader.data(),
                    [loader, request, produced] {
                        if (loader)
                            loader->deliver(request, produced);
                    },
                    Qt::QueuedConnection);
            }
        });
    }
}

void ThumbnailLoader::deliver(const Request &request, const Produced &produced)
{
    {
        const std::lock_guard lock(m_shared->mutex);
        if (const auto running = m_shared->running.find(request.path);
            running != m_shared->running.end())
            m_shared->running.erase(running);
        if (request.stage == Stage::First) {
            --m_shared->firstStagesRunning;
            --m_shared->firstStagesUndelivered;
        }
    }
    const QPointer<ThumbnailLoader> self(this);
    if (!produced.final && request.stage == Stage::First) {
        ++m_standIns;
        if (!produced.image.isNull())
            emit previewLoaded(request.path, request.sizeClass, produced.image,
                               produced.thumbnailSize);
    } else {
        ++m_produced;
        if (produced.fromStore)
            ++m_fromStore;
        emit thumbnailLoaded(request.path, request.sizeClass, produced.image, produced.fromStore,
                             produced.thumbnailSize);
    }
    // The sharp stages may have waited for this first picture to be shown.
    if (self && request.stage == Stage::First)
        startWorkers();
}

} // namespace browser
