#include "browser/mainwindow/LibraryPaging.h"

#include <algorithm>
#include <limits>

namespace browser {

qint32 LibraryPaging::pageSizeForInitialPhotoNumber(qint64 initialPhotoNumber)
{
    switch (initialPhotoNumber) {
    case 0:
        return 50;
    case 2:
        return 10000;
    default:
        return 300;
    }
}

void LibraryPaging::setShownLimit(qint64 limit, quint64 loaded)
{
    const qint64 maximum = qint64(std::min<quint64>(loaded, std::numeric_limits<qint32>::max()));
    m_shownLimit = qint32(std::clamp<qint64>(limit, 0, std::max<qint64>(maximum, 0)));
}

quint64 LibraryPaging::numberOfItems(quint64 loaded, quint64 stored)
{
    quint64 items = std::min<quint64>(quint64(std::max(m_shownLimit, 0)), loaded);
    if (items < stored)
        ++items; // the show-more tile
    m_finalNumberOfShownItems = std::min(items, stored);
    return m_finalNumberOfShownItems;
}

void LibraryPaging::entitySetDidChange(quint64 loaded)
{
    // While at most one page is loaded, the limit is one page up but never past the loaded count,
    // which is the loaded count itself: a first scan shows each photo as it arrives.
    if (loaded <= quint64(m_pageSize))
        m_shownLimit = qint32(loaded);
}

} // namespace browser
