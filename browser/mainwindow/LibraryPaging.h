#pragma once

#include <QtGlobal>

namespace browser {

// How many of the loaded photos the grid shows, and where the show-more tile stands. The grid
// shows at most the shown limit of photos; when more photos are stored than it shows, a show-more
// tile follows them. The limit grows by one page at the first load and at each show-more click.
// Pure arithmetic, no widgets; main thread only.
class LibraryPaging
{
public:
    // The page size for the user default "InitialPhotoNumber": 0 gives 50, 1 gives 300, 2 gives
    // 10000, anything else 300.
    static qint32 pageSizeForInitialPhotoNumber(qint64 initialPhotoNumber);

    qint32 pageSize() const { return m_pageSize; }
    void setPageSize(qint32 pageSize) { m_pageSize = pageSize; }

    // The shown limit: never larger than the number of loaded photos when it was set.
    qint32 shownLimit() const { return m_shownLimit; }
    // Sets the limit, lowered to `loaded` when larger; negative values count as 0.
    void setShownLimit(qint64 limit, quint64 loaded);
    // One page more, within `loaded`.
    void incrementShownLimit(quint64 loaded)
    {
        setShownLimit(qint64(m_shownLimit) + m_pageSize, loaded);
    }

    // The number of grid items for this many loaded and stored (not hidden) photos, the tile
    // included; remembered as finalNumberOfShownItems().
    quint64 numberOfItems(quint64 loaded, quint64 stored);
    quint64 finalNumberOfShownItems() const { return m_finalNumberOfShownItems; }
    // The tile stands at the shown limit; any index at or past it acts as the tile.
    bool isShowMoreIndex(quint64 index) const { return index >= quint64(qMax(m_shownLimit, 0)); }

    // The loaded set changed: while no more than one page is loaded, the limit follows the
    // loaded count.
    void entitySetDidChange(quint64 loaded);

private:
    qint32 m_pageSize = 50;
    qint32 m_shownLimit = 0;
    quint64 m_finalNumberOfShownItems = 0;
};

} // namespace browser
