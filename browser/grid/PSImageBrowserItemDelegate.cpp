#include "browser/grid/PSImageBrowserItemDelegate.h"

#include "browser/grid/PSImageBrowserCell.h"
#include "browser/grid/PSImageBrowserModel.h"
#include "browser/grid/PSImageBrowserView.h"
#include "browser/thumbnails/SmoothScaling.h"

#include <QPainter>
#include <QPixmapCache>

using photolibrary::PSPhotostreamEntity;

namespace browser {

namespace {

// `image` at `pixels`. The loader delivers thumbnails at the size their cells draw, so this is
// `image` itself; only an image made for another cell size or screen is scaled, once, and kept.
QImage imageAtPixels(const QString &path, const QImage &image, const QSize &pixels)
{
    if (image.isNull() || pixels.isEmpty() || image.size() == pixels)
        return image;
    const QString key = QStringLiteral("glimmerfold-cell/%1x%2/%3/%4")
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(image.cacheKey())
                            .arg(path);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap.toImage();
    const QImage scaled = smoothlyScaled(image, pixels);
    QPixmapCache::insert(key, QPixmap::fromImage(scaled));
    return scaled;
}

} // namespace

PSImageBrowserItemDelegate::PSImageBrowserItemDelegate(PSImageBrowserView *view)
    : QAbstractItemDelegate(view)
    , m_view(view)
{}

QSize PSImageBrowserItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return m_view->gridSize();
}

void PSImageBrowserItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const auto entity =
        index.data(PSImageBrowserModel::EntityRole).value<PSPhotostreamEntity::Pointer>();
    if (!entity)
        return;
    const QImage image = index.data(PSImageBrowserModel::ThumbnailRole).value<QImage>();
    const QSize size = index.data(PSImageBrowserModel::ThumbnailSizeRole).toSize();
    const auto state =
        PSImageBrowserCell::State(index.data(PSImageBrowserModel::CellStateRole).toInt());
    // The thumbnail's size, not its stand-in's, places the picture: the sharp thumbnail that
    // replaces a stand-in takes exactly its place.
    PSImageBrowserCell cell(m_view->cellFrameInItemRect(option.rect), QSizeF(size), state,
                            option.state.testFlag(QStyle::State_Selected), entity->isMetaEntity(),
                            !entity->pathhash().isEmpty());
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The loader delivers thumbnails at these pixels already; only an image made for another
    // cell size or screen is scaled here.
    const QSize pixels = (cell.imageFrame().size() * ratio).toSize();
    cell.setImage(imageAtPixels(entity->path(), image, pixels));

    painter->save();
    // At one device pixel per point, images and shadows are copied pixel for pixel, which Qt
    // does on its fast path only without smooth scaling; on other screens they are scaled.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, ratio != 1.0);
    cell.paint(*painter, m_view->cellAppearance());
    painter->restore();
}

} // namespace browser
