#pragma once

#include "photolibrary/PhotoMetadata.h"

#include <QFuture>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace photolibrary {

// Reads the metadata of a list of photo files ahead of the one thread that consumes it, and hands
// the results out in the list's order. Reading metadata is about half of a first scan; done on
// other cores it overlaps with storing the photos before. Works in chunks, at most two at a time,
// so the memory it holds stays flat however long the list.
class MetadataPrefetch
{
public:
    // Reads one file's metadata; called on pool threads, so it must be safe to run concurrently.
    using Reader = std::function<std::optional<PhotoMetadata>(const QString &path)>;

    MetadataPrefetch(QStringList paths, Reader read);
    // Waits for the chunk under way; the ones not started are dropped.
    ~MetadataPrefetch();
    MetadataPrefetch(const MetadataPrefetch &) = delete;
    MetadataPrefetch &operator=(const MetadataPrefetch &) = delete;

    // The metadata of the next path of the list, waiting for it when it is not read yet. Empty
    // when the file's metadata cannot be read, and once the list is used up.
    std::optional<PhotoMetadata> next();

private:
    using Chunk = QFuture<std::optional<PhotoMetadata>>;
    Chunk startChunk(qsizetype first);

    const QStringList m_paths;
    const Reader m_read;
    QThreadPool m_pool;
    qsizetype m_next = 0;
    qsizetype m_currentStart = 0;
    Chunk m_current;
    Chunk m_ahead;
};

} // namespace photolibrary
