#include "browser/grid/PSImageBrowserView.h"

#include "browser/grid/OverlayScrollerStyle.h"
#include "browser/grid/PSImageBrowserDataSource.h"
#include "browser/grid/PSImageBrowserDelegate.h"
#include "browser/grid/PSImageBrowserItemDelegate.h"
#include "browser/grid/PSImageBrowserModel.h"
#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/UserDefaults.h"
#include "browser/settings/UserDefaultsController.h"
#include "browser/window/GFAppWindow.h"
#include "platform/FileUri.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <utility>

using photolibrary::PSPhotostreamEntity;

namespace browser {

namespace {

// Long enough to gather the events of one burst of scrolling, short enough not to be seen.
constexpr std::chrono::milliseconds requestDelay{30};
// Three frames: embedded previews or stored thumbnails of a screen are read well within it; photos
// that must be decoded show their tiles after it.
constexpr std::chrono::milliseconds firstScreenHold{50};

} // namespace

PSImageBrowserView::PSImageBrowserView(QWidget *parent, UserDefaultsController *defaults,
                                       ThumbnailLoader *loader)
    : QListView(parent)
    , m_defaults(defaults ? defaults : &UserDefaultsController::sharedUserDefaultsController())
    , m_loader(loader ? loader : new ThumbnailLoader(this))
    , m_model(new PSImageBrowserModel(this, m_cache))
    , m_itemDelegate(new PSImageBrowserItemDelegate(this))
    , m_cellUpdates([this] { updateChangedCells(); })
{
    m_model->setParent(this);
    setModel(m_model);
    setItemDelegate(m_itemDelegate);
    // Rows of cells that wrap, laid out as a list: a list places items of one size with simple
    // arithmetic, where the icon layout files every item in a spatial tree before the first
    // paint (milliseconds per ten thousand photos).
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setUniformItemSizes(true);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionRectVisible(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollerStyle = OverlayScrollerStyle::applyTo(this);
    m_scrollerStyle->setDarkBackground([this] {
        const PSImageBrowserCell::Appearance appearance = cellAppearance();
        return appearance.dark || appearance.fullScreen;
    });
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);

    m_requestTimer.setSingleShot(true);
    connect(&m_requestTimer, &QTimer::timeout, this, &PSImageBrowserView::requestVisibleThumbnails);
    connect(m_loader, &ThumbnailLoader::thumbnailLoaded, this,
            [this](const QString &path, FreedesktopThumbnailStore::SizeClass sizeClass,
                   const QImage &image, bool, const QSize &thumbnailSize) {
                thumbnailLoaded(path, sizeClass, image, thumbnailSize);
            });
    connect(m_loader, &ThumbnailLoader::previewLoaded, this,
            [this](const QString &path, FreedesktopThumbnailStore::SizeClass sizeClass,
                   const QImage &image, const QSize &thumbnailSize) {
                m_cache.insertStandIn(path, image, thumbnailSize, sizeClass);
                thumbnailChanged(path);
                // Its sharp stage may have been dropped while the stand-in was on its way (the
                // cell left the screen and came back), or be for a size no longer shown; the
                // next request asks for the right one.
                if (!m_requestTimer.isActive() && isRequested(path) &&
                    (!m_loader->isPending(path) || sizeClass != thumbnailSizeClass()))
                    scheduleThumbnailRequests();
            });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (m_delegate && index.isValid())
            m_delegate->cellWasDoubleClickedAtIndex(this, quint64(index.row()));
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &PSImageBrowserView::modelWasReset);
    m_firstScreenHold.setSingleShot(true);
    m_firstScreenHold.setInterval(firstScreenHold);
    connect(&m_firstScreenHold, &QTimer::timeout, this, &PSImageBrowserView::showHeldCells);
    m_decodingRelease.setSingleShot(true);
    m_decodingRelease.setInterval(firstScreenHold);
    connect(&m_decodingRelease, &QTimer::timeout, this, &PSImageBrowserView::releaseHeldDecoding);

    // The size starts small and then follows the preference, now and whenever it changes.
    setPreviewSize(0);
    if (m_defaults) {
        const QString keyPath =
            UserDefaultsController::keyPathForKey(BrowserDefaults::previewSize());
        setPreviewSize(
            qint32(m_defaults->defaults().integerForKey(BrowserDefaults::previewSize())));
        m_defaults->observe(keyPath, this, [this](const QVariant &) {
            setPreviewSize(
                qint32(m_defaults->defaults().integerForKey(BrowserDefaults::previewSize())));
        });
    }
}

PSImageBrowserView::~PSImageBrowserView()
{
    releaseHeldDecoding(); // a loader of the program's outlives the view
}

void PSImageBrowserView::setDataSource(PSImageBrowserDataSource *dataSource)
{
    m_model->setDataSource(dataSource);
}

PSImageBrowserDataSource *PSImageBrowserView::dataSource() const
{
    return m_model->dataSource();
}

void PSImageBrowserView::reloadData()
{
    m_requestedRows.clear();
    m_changedRows.clear(); // the reset repaints every cell
    m_model->reloadData();
}

float PSImageBrowserView::zoomValueForPreviewSize(qint32 previewSize, float current)
{
    switch (previewSize) {
    case 0:
        return 0.2f;
    case 1:
        return 0.35f;
    case 2:
        return 0.6f;
    default:
        return current;
    }
}

void PSImageBrowserView::setPreviewSize(qint32 previewSize)
{
    m_previewSize = previewSize;
    setZoomValue(zoomValueForPreviewSize(previewSize, m_zoomValue));
    setCellsStyleMask(CellsStyleShadowed);
}

void PSImageBrowserView::setZoomValue(float zoom)
{
    const float clamped = std::clamp(zoom, 0.0f, 1.0f);
    if (clamped == m_zoomValue && gridSize().isValid())
        return;
    m_zoomValue = clamped;
    updateGridSize();
}

int PSImageBrowserView::cellSide() const
{
    // Never so small that a photo could not be seen at all.
    return std::max(32, int(std::lround(largestCellSize() * double(m_zoomValue))));
}

int PSImageBrowserView::layoutWidth() const
{
    // The width the list lays its items out in: the viewport without scroll bars, less room for
    // the vertical one whether it shows yet or not (so the columns do not change when it
    // appears), unless it lies over the content. Asked as the list asks: of the view's own style,
    // with the bar as the widget.
    const bool overlaps = style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, nullptr,
                                               verticalScrollBar()) != 0;
    const int scroller =
        overlaps ? 0
                 : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    return std::max(1, maximumViewportSize().width() - scroller);
}

void PSImageBrowserView::updateGridSize()
{
    const int side = cellSide();
    const int available = layoutWidth();
    // The list wraps an item that would reach the last pixel of the width, so one pixel stays
    // free.
    const int usable = std::max(1, available - 1);
    const int columns = std::max(1, usable / (side + minimumSpacing()));
    // The room left over is shared out between the columns, so the grid fills the width.
    const int width = std::max(side + minimumSpacing(), usable / columns);
    const QSize grid(width, side + minimumSpacing());
    if (grid != gridSize()) {
        setGridSize(grid);
        scheduleThumbnailRequests();
    }
    verticalScrollBar()->setSingleStep(std::max(20, grid.height() / 4));
}

QRectF PSImageBrowserView::cellFrameInItemRect(const QRect &itemRect) const
{
    const qreal side = cellSide();
    return {itemRect.x() + std::floor((itemRect.width() - side) / 2),
            itemRect.y() + std::floor((itemRect.height() - side) / 2), side, side};
}

PSImageBrowserCell::Appearance PSImageBrowserView::cellAppearance() const
{
    PSImageBrowserCell::Appearance appearance;
    const QWidget *top = window();
    appearance.fullScreen = top && top->isFullScreen();
    appearance.dark = m_darkAppearance;
    if (const auto *appWindow = qobject_cast<const GFAppWindow *>(top))
        appearance.dark =
            appearance.dark || appWindow->appearance() == GFAppWindow::Appearance::VibrantDark;
    return appearance;
}

void PSImageBrowserView::setDarkAppearance(bool dark)
{
    m_darkAppearance = dark;
    viewport()->update();
    verticalScrollBar()->update(); // its knob follows the background
}

void PSImageBrowserView::setBackgroundColor(const QColor &color)
{
    // The view paints its background itself; a see-through one lets the window's show.
    m_backgroundColor = color;
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    viewport()->update();
}

void PSImageBrowserView::setContentInsets(int top)
{
    setViewportMargins(0, std::max(0, top), 0, 0);
    // The knob stays out from under whatever covers the content's top.
    m_scrollerStyle->setTopMargin(top);
    verticalScrollBar()->update();
    updateGridSize();
}

void PSImageBrowserView::paintEvent(QPaintEvent *event)
{
    if (m_backgroundColor.isValid() && m_backgroundColor.alpha() > 0) {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), m_backgroundColor);
    }
    if (m_cellsHeld)
        return;
    QListView::paintEvent(event);
    releaseHeldDecoding();
    // A window moved to a screen of another pixel ratio paints again: its thumbnails are asked
    // for at the new ratio.
    if (!m_requestedRows.empty() && devicePixelRatioF() != m_requestedRatio)
        scheduleThumbnailRequests();
}

void PSImageBrowserView::modelWasReset()
{
    const int rows = m_model->rowCount();
    const bool firstScreen = m_rowsAtLastReset == 0 && rows > 0;
    m_rowsAtLastReset = rows;
    if (firstScreen)
        holdCellsForFirstScreen();
    else if (rows == 0)
        showHeldCells();
    // A grid on screen asks for its first screen at once; one not shown yet when it is shown, or
    // on the next turn of the event loop if it stays hidden.
    if (firstScreen && isVisible())
        requestVisibleThumbnails();
    else
        scheduleThumbnailRequests();
}

void PSImageBrowserView::holdCellsForFirstScreen()
{
    if (m_cellsHeld)
        return; // the first hold's limit stands: photos arriving in batches never extend it
    m_cellsHeld = true;
    // A grid on screen shows its empty background already: painting it again would only take
    // the interface thread from the thumbnails' workers.
    if (isVisible())
        viewport()->setUpdatesEnabled(false);
    m_firstScreenHold.start();
    m_decodingRelease.stop();
    if (!std::exchange(m_decodingHeld, true))
        m_loader->holdSharpStages();
}

void PSImageBrowserView::showHeldCells()
{
    m_firstScreenHold.stop();
    if (!m_cellsHeld)
        return;
    m_cellsHeld = false;
    viewport()->setUpdatesEnabled(true);
    updateChangedCells();
    viewport()->update();
    // Decoding goes on after the paint, or in any case soon: a hidden window gets no paint.
    m_decodingRelease.start();
}

void PSImageBrowserView::releaseHeldDecoding()
{
    if (!std::exchange(m_decodingHeld, false))
        return;
    m_decodingRelease.stop();
    m_loader->releaseSharpStages();
}

QList<quint64> PSImageBrowserView::selectionIndexes() const
{
    QList<quint64> indexes;
    if (!selectionModel())
        return indexes;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        indexes << quint64(index.row());
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

void PSImageBrowserView::setSelectionIndexes(const QList<quint64> &indexes, bool extendSelection)
{
    // Runs of consecutive indexes become one range each, so a large selection stays cheap.
    QList<quint64> sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    const quint64 count = quint64(m_model->rowCount());
    QItemSelection selection;
    for (qsizetype i = 0; i < sorted.size() && sorted[i] < count;) {
        qsizetype last = i;
        while (last + 1 < sorted.size() && sorted[last + 1] <= sorted[last] + 1 &&
               sorted[last + 1] < count)
            ++last;
        selection.select(m_model->index(int(sorted[i])), m_model->index(int(sorted[last])));
        i = last + 1;
    }
    selectionModel()->select(selection, extendSelection ? QItemSelectionModel::Select
                                                        : QItemSelectionModel::ClearAndSelect);
}

void PSImageBrowserView::setSelectedRange(quint64 location, quint64 length)
{
    const quint64 count = quint64(m_model->rowCount());
    QItemSelection selection;
    if (location < count && length > 0) {
        const quint64 last = location + std::min(length, count - location) - 1;
        selection.select(m_model->index(int(location)), m_model->index(int(last)));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

QRect PSImageBrowserView::itemFrameAtIndex(quint64 index) const
{
    if (index >= quint64(m_model->rowCount()))
        return {};
    return visualRect(m_model->index(int(index)));
}

QRectF PSImageBrowserView::imageFrameAtIndex(quint64 index) const
{
    const QRect item = itemFrameAtIndex(index);
    if (item.isNull())
        return {};
    const QModelIndex model = m_model->index(int(index));
    const QSize size = model.data(PSImageBrowserModel::ThumbnailSizeRole).toSize();
    return PSImageBrowserCell(cellFrameInItemRect(item), QSizeF(size), PSImageBrowserCell::NoImage,
                              false, false, false)
        .imageFrame();
}

std::pair<int, int> PSImageBrowserView::visibleItemRange() const
{
    const int count = m_model->rowCount();
    if (count == 0 || gridSize().isEmpty())
        return {0, 0};
    // The grid is regular: the first row tells how many columns the list laid out and the
    // second where rows follow; the scroll position does the rest.
    const QRect first = rectForIndex(m_model->index(0));
    int columns = 1;
    while (columns < count && rectForIndex(m_model->index(columns)).top() == first.top())
        ++columns;
    const int pitch = columns < count
                          ? std::max(1, rectForIndex(m_model->index(columns)).top() - first.top())
                          : std::max(1, gridSize().height());
    const int top = verticalOffset() - first.top();
    const int firstRow = std::max(0, top / pitch);
    const int lastRow = std::max(0, (top + viewport()->height() - 1) / pitch);
    const qint64 begin = std::min<qint64>(qint64(firstRow) * columns, count);
    const qint64 end = std::min<qint64>(qint64(lastRow + 1) * columns, count);
    return {int(begin), int(end)};
}

FreedesktopThumbnailStore::SizeClass PSImageBrowserView::thumbnailSizeClass() const
{
    const qreal ratio = devicePixelRatioF();
    const qreal side = cellSide() - 2 * PSImageBrowserCell::imageMarginForSide(cellSide());
    return FreedesktopThumbnailStore::sizeClassForPixels(int(std::ceil(side * ratio)));
}

void PSImageBrowserView::scheduleThumbnailRequests()
{
    // The first screen after a reload is asked for on the next turn of the event loop, and so is
    // every change while its cells are held; only later changes (scrolling) are gathered for a
    // moment.
    m_requestTimer.start(m_requestedRows.empty() || m_cellsHeld ? std::chrono::milliseconds(0)
                                                                : requestDelay);
}

void PSImageBrowserView::requestVisibleThumbnails()
{
    m_requestTimer.stop();
    const auto [begin, end] = visibleItemRange();
    const FreedesktopThumbnailStore::SizeClass sizeClass = thumbnailSizeClass();
    // Thumbnails come scaled to the pixels their cells draw, so painting only copies them.
    const auto displaySize = [side = qreal(cellSide()),
                              ratio = devicePixelRatioF()](const QSize &thumbnailSize) {
        return PSImageBrowserCell::imagePixelSize(side, QSizeF(thumbnailSize), ratio);
    };
    const auto madeForThisSize = [&displaySize](const ThumbnailCache::Entry &entry) {
        return entry.failed || entry.image.size() == displaySize(entry.drawnSize);
    };
    std::vector<ThumbnailLoader::Request> requests;
    m_requestedRows.clear();
    m_requestedRatio = devicePixelRatioF();
    for (int row = begin; row < end; ++row) {
        const PSPhotostreamEntity::Pointer entity = m_model->entityAt(row);
        if (!entity || (entity->isMetaEntity() && !entity->image().isNull()))
            continue;
        const QString path = entity->path();
        m_requestedRows.emplace_back(row, path);
        // A thumbnail of the class but made for another cell size (one class serves two sizes on
        // a dense screen) is asked for again; the desktop's cache answers at once.
        const ThumbnailCache::Entry *entry = m_cache.find(path);
        if (m_cache.satisfies(path, sizeClass) && madeForThisSize(*entry))
            continue;
        // A cell that shows a stand-in of this size waits only for its sharp thumbnail.
        const bool standIn = entry && !entry->final && entry->sizeClass == sizeClass;
        requests.push_back({path, sizeClass,
                            standIn ? ThumbnailLoader::Stage::Sharp : ThumbnailLoader::Stage::First,
                            displaySize});
    }
    m_loader->setWanted(requests);
    if (!m_loader->firstStagesPending())
        showHeldCells(); // every picture in sight is there already
    emit thumbnailsRequested(int(requests.size()));
}

void PSImageBrowserView::thumbnailLoaded(const QString &path,
                                         FreedesktopThumbnailStore::SizeClass sizeClass,
                                         const QImage &image, const QSize &thumbnailSize)
{
    // A thumbnail made for a cell size no longer shown (the zoom changed while it was made) never
    // replaces one there already; it is asked for again, at this size.
    const QSize pixels =
        PSImageBrowserCell::imagePixelSize(cellSide(), QSizeF(thumbnailSize), devicePixelRatioF());
    if (!image.isNull() && !pixels.isEmpty() && image.size() != pixels) {
        scheduleThumbnailRequests();
        const ThumbnailCache::Entry *existing = m_cache.find(path);
        if (existing && existing->final && !existing->failed)
            return;
    }
    m_cache.insert(path, image, sizeClass, thumbnailSize);
    thumbnailChanged(path);
}

void PSImageBrowserView::thumbnailChanged(const QString &path)
{
    for (const auto &[row, requestedPath] : m_requestedRows) {
        if (requestedPath == path)
            m_changedRows.push_back(row);
    }
    if (m_cellsHeld) {
        if (!m_loader->firstStagesPending())
            showHeldCells();
        return;
    }
    m_cellUpdates.request();
    if (!m_loader->firstStagesPending())
        m_cellUpdates.flush();
}

bool PSImageBrowserView::isRequested(const QString &path) const
{
    return std::any_of(m_requestedRows.begin(), m_requestedRows.end(),
                       [&path](const auto &requested) { return requested.second == path; });
}

void PSImageBrowserView::updateChangedCells()
{
    std::sort(m_changedRows.begin(), m_changedRows.end());
    m_changedRows.erase(std::unique(m_changedRows.begin(), m_changedRows.end()),
                        m_changedRows.end());
    for (const int row : m_changedRows)
        m_model->thumbnailChanged(row);
    m_changedRows.clear();
}

void PSImageBrowserView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                     const QList<int> &roles)
{
    // Every cell takes the grid's size whatever it shows (the item delegate's size hint is the
    // grid size), so a change of a cell's data moves no cell. QListView would lay out every item
    // again on any change, which costs a library of 10,000 photos half a millisecond for each
    // batch of thumbnails that arrives; the cells that changed are only repainted.
    if (uniformItemSizes() && gridSize().isValid()) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    QListView::dataChanged(topLeft, bottomRight, roles);
}

void PSImageBrowserView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    updateGridSize();
    scheduleThumbnailRequests();
}

void PSImageBrowserView::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    // A grid shown with its first screen held asks for it now, at the size it is shown at: its
    // pictures are then read while its window is put on screen, not after. Should the window be
    // resized once on screen, the resize asks again.
    if (m_cellsHeld && m_requestTimer.isActive())
        requestVisibleThumbnails();
}

void PSImageBrowserView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    scheduleThumbnailRequests();
}

void PSImageBrowserView::selectionChanged(const QItemSelection &selected,
                                          const QItemSelection &deselected)
{
    QListView::selectionChanged(selected, deselected);
    if (m_delegate)
        m_delegate->imageBrowserSelectionDidChange(this);
}

void PSImageBrowserView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
        return;
    }
    // Enter opens the item as a double click would; Return belongs to the window.
    if (event->key() == Qt::Key_Enter && currentIndex().isValid() && m_delegate) {
        m_delegate->cellWasDoubleClickedAtIndex(this, quint64(currentIndex().row()));
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void PSImageBrowserView::mousePressEvent(QMouseEvent *event)
{
    // A right click leaves the selection alone: the context menu covers the selection when the
    // clicked photo belongs to it.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void PSImageBrowserView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid() || !m_delegate) {
        event->ignore();
        return;
    }
    m_delegate->cellWasRightClickedAtIndex(this, quint64(index.row()), event->globalPos());
    event->accept();
}

int PSImageBrowserView::draggingSourceOperationMask(DraggingContext context)
{
    if (context == DraggingContext::OutsideApplication)
        return DragOperationCopy;
    return DragOperationCopy | DragOperationLink | DragOperationGeneric | DragOperationPrivate;
}

Qt::DropActions PSImageBrowserView::dropActionsForOperationMask(int mask)
{
    Qt::DropActions actions = Qt::IgnoreAction;
    if (mask & DragOperationCopy)
        actions |= Qt::CopyAction;
    if (mask & DragOperationLink)
        actions |= Qt::LinkAction;
    // Generic and private operations are the application's own affair: a move among its views.
    if (mask & (DragOperationGeneric | DragOperationPrivate))
        actions |= Qt::MoveAction;
    return actions;
}

void PSImageBrowserView::startDrag(Qt::DropActions)
{
    QModelIndexList indexes = selectedIndexes();
    if (indexes.isEmpty())
        return;
    std::unique_ptr<QMimeData> mime(m_model->mimeData(indexes));
    if (!mime)
        return;
    auto *drag = new QDrag(this); // owned by the view, deleted by Qt when the drag ends
    drag->setMimeData(mime.release());
    const QModelIndex pressed = currentIndex().isValid() ? currentIndex() : indexes.first();
    const QImage image = pressed.data(PSImageBrowserModel::ThumbnailRole).value<QImage>();
    if (!image.isNull()) {
        const QPixmap pixmap = QPixmap::fromImage(
            image.scaled(QSize(96, 96), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        drag->setPixmap(pixmap);
        drag->setHotSpot(QPoint(pixmap.width() / 2, pixmap.height() / 2));
    }
    // A drag cannot know where it will end when it starts. Other programs must only ever copy
    // the photos (a move would take them out of the photo folder), so the drag offers what a
    // drag outside the application may do; nothing inside the application accepts photos.
    drag->exec(dropActionsForOperationMask(
                   draggingSourceOperationMask(DraggingContext::OutsideApplication)),
               Qt::CopyAction);
}

void PSImageBrowserView::copy()
{
    if (!dataSource())
        return;
    const bool asFiles =
        !m_defaults || m_defaults->defaults().boolForKey(BrowserDefaults::copyAsFiles());
    QList<QUrl> urls;
    QStringList paths;
    QImage image;
    for (const quint64 index : selectionIndexes()) {
        const PSPhotostreamEntity::Pointer entity = m_model->entityAt(int(index));
        // The meta entry is a control of the grid, not a photo.
        if (!entity || entity->isMetaEntity())
            continue;
        if (asFiles) {
            const QUrl url = platform::FileUri::urlForPath(entity->path());
            if (!url.isValid())
                continue;
            urls << url;
            paths << entity->path();
        } else {
            // Only the first photo reaches the clipboard, so later ones are not even loaded.
            entity->loadImage();
            image = entity->image();
            if (!image.isNull())
                break;
        }
    }
    if (asFiles ? urls.isEmpty() : image.isNull())
        return;

    auto mime = std::make_unique<QMimeData>();
    if (asFiles) {
        mime->setUrls(urls);
        mime->setText(paths.join(QLatin1Char('\n')));
        // File managers paste these as copies of the files.
        QByteArray copied("copy");
        for (const QUrl &url : std::as_const(urls))
            copied += '\n' + url.toEncoded();
        mime->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    } else {
        mime->setImageData(image);
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(mime.release()); // the clipboard takes it over
}

} // namespace browser
