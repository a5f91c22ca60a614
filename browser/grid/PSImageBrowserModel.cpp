/*
 * Exposes the grid's items as a flat list model over the data source, asking it for the item count
 * once per reload and for records on each lookup. Thumbnail, size and cell state are derived
 * together from the thumbnail cache, or from the meta entry's own image. `thumbnailChanged`
 * reports only those three roles for one row. Selected photos are dragged out, copy only, as file
 * URLs plus newline-joined paths.
 */
#include "browser/grid/PSImageBrowserModel.h"

#include "browser/grid/PSImageBrowserCell.h"
#include "browser/grid/PSImageBrowserDataSource.h"
#include "browser/thumbnails/ThumbnailCache.h"
#include "platform/FileUri.h"

#include <QMimeData>

#include <algorithm>
#include <limits>

using photolibrary::PSPhotostreamEntity;

namespace browser {

PSImageBrowserModel::PSImageBrowserModel(PSImageBrowserView *view, ThumbnailCache &cache)
    : m_view(view)
    , m_cache(cache)
{}

void PSImageBrowserModel::setDataSource(PSImageBrowserDataSource *dataSource)
{
    m_dataSource = dataSource;
    // Reloading at once makes `m_count` answer for the new source before any view asks again.
    reloadData();
}

void PSImageBrowserModel::reloadData()
{
    beginResetModel();
    const quint64 count = m_dataSource ? m_dataSource->numberOfItemsInImageBrowser(m_view) : 0;
    // Qt rows are `int`, so a larger count is cut to `INT_MAX`; for example, 3,000,000,000 items
    // become 2,147,483,647 rows and the rest are never shown.
    m_count = int(std::min<quint64>(count, quint64(std::numeric_limits<int>::max())));
    endResetModel();
}

void PSImageBrowserModel::thumbnailChanged(int row)
{
    // A row can be stale after a reload shrank the list; it is dropped rather than signalled.
    if (row < 0 || row >= m_count)
        return;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {ThumbnailRole, ThumbnailSizeRole, CellStateRole});
}

PSPhotostreamEntity::Pointer PSImageBrowserModel::entityAt(int row) const
{
    if (!m_dataSource || row < 0 || row >= m_count)
        return nullptr;
    // Nothing is cached here: every role lookup asks the data source again, which is why it must
    // be cheap.
    return m_dataSource->itemAtIndex(m_view, quint64(row));
}

int PSImageBrowserModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QVariant PSImageBrowserModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_count)
        return {};
    const PSPhotostreamEntity::Pointer entity = entityAt(index.row());
    if (!entity)
        return {};
    switch (role) {
    case EntityRole:
        return QVariant::fromValue(entity);
    case PathRole:
        return entity->path();
    case ThumbnailRole:
    case ThumbnailSizeRole:
    case CellStateRole: {
        QImage image;
        QSize size;
        PSImageBrowserCell::State state = PSImageBrowserCell::NoImage;
        // A meta entry with its own image is Ready at once and never consults the cache; any other
        // item stays NoImage until the cache holds an entry.
        if (entity->isMetaEntity() && !entity->image().isNull()) {
            image = entity->image();
            size = image.size();
            state = PSImageBrowserCell::Ready;
        } else if (const ThumbnailCache::Entry *entry = m_cache.find(entity->path())) {
            image = entry->image;
            size = entry->drawnSize.isValid() ? entry->drawnSize : image.size();
            state = entry->failed ? PSImageBrowserCell::Invalid : PSImageBrowserCell::Ready;
        }
        if (role == ThumbnailRole)
            return image;
        return role == ThumbnailSizeRole ? QVariant(size) : QVariant(int(state));
    }
    default:
        return {};
    }
}

Qt::ItemFlags PSImageBrowserModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList PSImageBrowserModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
}

QMimeData *PSImageBrowserModel::mimeData(const QModelIndexList &indexes) const
{
    // Sorting by row makes the URL list follow grid order, not the order of selecting.
    QModelIndexList sorted = indexes;
    std::sort(sorted.begin(), sorted.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QList<QUrl> urls;
    QStringList paths;
    for (const QModelIndex &index : std::as_const(sorted)) {
        const PSPhotostreamEntity::Pointer entity = entityAt(index.row());
        // The meta entry is a control of the grid, not a photo: it is never dragged out.
        if (!entity || entity->isMetaEntity())
            continue;
        const QUrl url = platform::FileUri::urlForPath(entity->path());
        if (!url.isValid())
            continue;
        urls << url;
        paths << entity->path();
    }
    // Returning null when nothing can be dragged lets `startDrag` give up without a drag.
    if (urls.isEmpty())
        return nullptr;
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(urls);
    mime->setText(paths.join(QLatin1Char('\n')));
    return mime.release(); // the view's drag takes it over
}

Qt::DropActions PSImageBrowserModel::supportedDragActions() const
{
    return Qt::CopyAction;
}

Qt::DropActions PSImageBrowserModel::supportedDropActions() const
{
    // The grid accepts no drops at all.
    return Qt::IgnoreAction;
}

} // namespace browser
