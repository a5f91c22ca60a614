#include "browser/thumbnails/ThumbnailLoader.h"

#include "browser/thumbnails/ThumbnailProducer.h"

#include <QMetaObject>
#include <QPointer>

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
    std::set<QString> running;
    int activeWorkers = 0;
    bool stopping = false;
};

namespace {

ThumbnailLoader::Producer storeProducer()
{
    auto producer = std::make_shared<ThumbnailProducer>(FreedesktopThumbnailStore());
    return [producer](const ThumbnailLoader::Request &request) {
        const ThumbnailProducer::Result result = producer->produce(request.path, request.sizeClass);
        return ThumbnailLoader::Produced{result.image, result.fromStore};
    };
}

} // namespace

ThumbnailLoader::ThumbnailLoader(QObject *parent)
    : ThumbnailLoader(storeProducer(), 2, parent)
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
    }
    m_pool.waitForDone();
}

void ThumbnailLoader::setWanted(const std::vector<Request> &requests)
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->waiting.clear();
        std::set<QString> queued;
        for (const Request &request : requests) {
            if (m_shared->running.count(request.path) || !queued.insert(request.path).second)
                continue;
            m_shared->waiting.push_back(request);
        }
    }
    startWorkers();
}

int ThumbnailLoader::waitingCount() const
{
    const std::lock_guard lock(m_shared->mutex);
    return int(m_shared->waiting.size());
}

int ThumbnailLoader::pendingCount() const
{
    const std::lock_guard lock(m_shared->mutex);
    return int(m_shared->waiting.size() + m_shared->running.size());
}

void ThumbnailLoader::startWorkers()
{
    int toStart = 0;
    {
        const std::lock_guard lock(m_shared->mutex);
        toStart = std::min(int(m_shared->waiting.size()), m_threads - m_shared->activeWorkers);
        m_shared->activeWorkers += std::max(0, toStart);
    }
    for (int i = 0; i < toStart; ++i) {
        // Each worker takes requests until none is waiting. It holds the shared state, never the
        // loader, and reaches the loader only through a queued call guarded by a QPointer.
        m_pool.start([shared = m_shared, loader = QPointer<ThumbnailLoader>(this)] {
            for (;;) {
                Request request;
                {
                    const std::lock_guard lock(shared->mutex);
                    if (shared->stopping || shared->waiting.empty()) {
                        --shared->activeWorkers;
                        return;
                    }
                    request = shared->waiting.front();
                    shared->waiting.pop_front();
                    shared->running.insert(request.path);
                }
                const Produced produced = shared->producer(request);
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
        m_shared->running.erase(request.path);
    }
    ++m_produced;
    if (produced.fromStore)
        ++m_fromStore;
    emit thumbnailLoaded(request.path, request.sizeClass, produced.image, produced.fromStore);
}

} // namespace browser
