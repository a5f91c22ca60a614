/*
 * Runs the reader over the path list in chunks of 256 on the object's own pool, keeping the chunk
 * being consumed and the next one under way. next() walks an index through the current chunk and,
 * on crossing its end, promotes the ahead chunk and starts the one after it.
 */
#include "photolibrary/MetadataPrefetch.h"

#include <QtConcurrent/QtConcurrentMap>

namespace photolibrary {

namespace {

// Large enough that handing out a chunk costs nothing next to reading it, small enough that the
// consumer starts within milliseconds.
constexpr qsizetype chunkSize = 256;

} // namespace

MetadataPrefetch::MetadataPrefetch(QStringList paths, Reader read)
    : m_paths(std::move(paths))
    , m_read(std::move(read))
{
    if (m_paths.isEmpty())
        return;
    m_current = startChunk(0);
    m_ahead = startChunk(chunkSize);
}

MetadataPrefetch::~MetadataPrefetch()
{
    m_ahead.cancel();
    m_current.cancel();
    m_pool.waitForDone();
}

MetadataPrefetch::Chunk MetadataPrefetch::startChunk(qsizetype first)
{
    if (first >= m_paths.size())
        return {};
    return QtConcurrent::mapped(&m_pool, m_paths.mid(first, chunkSize),
                                [this](const QString &path) { return m_read(path); });
}

std::optional<PhotoMetadata> MetadataPrefetch::next()
{
    if (m_next >= m_paths.size())
        return std::nullopt;
    // For example, at index 256 with a start of 0, paths 256 to 511 become current and paths 512
    // to 767 start.
    if (m_next == m_currentStart + chunkSize) {
        m_currentStart = m_next;
        m_current = std::exchange(m_ahead, startChunk(m_currentStart + chunkSize));
    }
    const qsizetype index = m_next++ - m_currentStart;
    // resultAt blocks until this path's read has finished.
    return m_current.resultAt(int(index));
}

} // namespace photolibrary
