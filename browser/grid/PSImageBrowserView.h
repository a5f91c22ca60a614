#pragma once

#include "browser/grid/PSImageBrowserCell.h"
#include "browser/thumbnails/FreedesktopThumbnailStore.h"
#include "browser/thumbnails/ThumbnailCache.h"
#include "browser/thumbnails/ThumbnailLoader.h"
#include "toolkit/FrameCoalescer.h"

#include <QListView>
#include <QPointer>
#include <QTimer>

#include <utility>
#include <vector>

namespace browser {

class OverlayScrollerStyle;
class PSImageBrowserDataSource;
class PSImageBrowserDelegate;
class PSImageBrowserItemDelegate;
class PSImageBrowserModel;
class UserDefaultsController;

// The scrolling grid of photo thumbnails in the main window. Items come from a data source (the
// main window controller); double clicks, right clicks and selection changes go to a delegate.
//
// Size: `previewSize` (0 small, 1 medium, 2 large) follows the user default "PreviewSize" while
// the view lives and sets the zoom value, a fraction of the largest cell size (500 pixels): 0.2,
// 0.35 and 0.6, giving cells of 100, 175 and 300 pixels. Any other value keeps the current zoom.
// Cells are spread evenly across the width.
//
// Thumbnails are made off the main thread, only for the items in sight (a short timer gathers
// bursts of scrolling first), from the desktop's thumbnail cache when it holds them, and kept in
// a bounded memory cache. A photo's embedded preview shows at once; when it is smaller than the
// cell draws, it stands in at the thumbnail's size until the sharp thumbnail replaces it in the
// same place.
//
// Copy (Ctrl+C) puts the selected photos on the clipboard as file URLs and their paths as text,
// or, with "CopyAsFiles" off, the first selected photo's image. Dragging photos out offers copy
// only. Main thread only.
class PSImageBrowserView : public QListView
{
    Q_OBJECT
public:
    // The cell style with a shadow, no titles and no outline.
    static constexpr int CellsStyleShadowed = 1;
    // The cell size at zoom value 1.
    static constexpr int largestCellSize() { return 500; }
    // The least room between two cells.
    static constexpr int minimumSpacing() { return 12; }

    enum class DraggingContext { OutsideApplication, WithinApplication };
    // Drag operation masks: copy 1, link 2, generic 4, private 8.
    enum DragOperation {
        DragOperationCopy = 1,
        DragOperationLink = 2,
        DragOperationGeneric = 4,
        DragOperationPrivate = 8
    };

    // `defaults` is the controller the size follows (the shared one unless a test gives its
    // own, which must outlive the view); `loader` makes the thumbnails (one of the view's own,
    // over the desktop's thumbnail cache, unless given; a given loader must outlive the view).
    explicit PSImageBrowserView(QWidget *parent = nullptr,
                                UserDefaultsController *defaults = nullptr,
                                ThumbnailLoader *loader = nullptr);
    ~PSImageBrowserView() override;

    void setDataSource(PSImageBrowserDataSource *dataSource);
    PSImageBrowserDataSource *dataSource() const;
    // Not owned; must outlive the view or be reset.
    void setDelegate(PSImageBrowserDelegate *delegate) { m_delegate = delegate; }
    PSImageBrowserDelegate *delegate() const { return m_delegate; }

    // Asks the data source again for the number of items and every item; the selection is
    // cleared.
    void reloadData();

    qint32 previewSize() const { return m_previewSize; }
    void setPreviewSize(qint32 previewSize);
    // The zoom value for `previewSize`, or `current` outside the table.
    static float zoomValueForPreviewSize(qint32 previewSize, float current);
    float zoomValue() const { return m_zoomValue; }
    void setZoomValue(float zoom);
    int cellsStyleMask() const { return m_cellsStyleMask; }
    void setCellsStyleMask(int mask) { m_cellsStyleMask = mask; }

    // The side of a cell's square frame at the current zoom.
    int cellSide() const;
    // Where the cell's frame lies in an item's rectangle.
    QRectF cellFrameInItemRect(const QRect &itemRect) const;
    // The look the cells take from the main window: dark in its dark appearance and in full
    // screen.
    PSImageBrowserCell::Appearance cellAppearance() const;
    // Follows the main window's dark appearance (set by its controller).
    void setDarkAppearance(bool dark);

    void setBackgroundColor(const QColor &color);
    // Room kept free above the cells, under the window's title bar.
    void setContentInsets(int top);
    QColor backgroundColor() const { return m_backgroundColor; }

    // Selection by item indexes, in ascending order.
    QList<quint64> selectionIndexes() const;
    void setSelectionIndexes(const QList<quint64> &indexes, bool extendSelection);
    // Replaces the selection with [location, location + length), cut to the items there are; one
    // range whatever its length. An empty range clears the selection.
    void setSelectedRange(quint64 location, quint64 length);
    // The item's rectangle in the viewport, and the cell frame and photo rectangle inside it.
    QRect itemFrameAtIndex(quint64 index) const;
    QRectF imageFrameAtIndex(quint64 index) const;
    // The items the viewport shows now, as [first, last).
    std::pair<int, int> visibleItemRange() const;
    // Whether the cells wait, unpainted, for their first pictures (see holdCellsForFirstScreen).
    bool cellsHeld() const { return m_cellsHeld; }

    static int draggingSourceOperationMask(DraggingContext context);
    // The drop actions a drag offers for an operation mask.
    static Qt::DropActions dropActionsForOperationMask(int mask);

    ThumbnailLoader &thumbnailLoader() const { return *m_loader; }
    ThumbnailCache &thumbnailCache() { return m_cache; }
    // The size class asked of the thumbnail cache for the current cell size and screen.
    FreedesktopThumbnailStore::SizeClass thumbnailSizeClass() const;
    // Ask for the thumbnails in sight now, without waiting for the timer.
    void requestVisibleThumbnails();

public slots:
    void copy();

signals:
    // Thumbnails were asked for: the requests handed to the loader this time.
    void thumbnailsRequested(int count);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void scrollContentsBy(int dx, int dy) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int layoutWidth() const;
    void updateGridSize();
    void scheduleThumbnailRequests();
    void thumbnailLoaded(const QString &path, FreedesktopThumbnailStore::SizeClass sizeClass,
                         const QImage &image, const QSize &thumbnailSize);
    // Repaints the cells in sight that show the photo at `path`: at once when it is the last
    // first picture on its way, else with the others that arrive within the same frame.
    void thumbnailChanged(const QString &path);
    bool isRequested(const QString &path) const;
    void updateChangedCells();
    // A grid that showed nothing and is handed photos keeps its cells back while their first
    // pictures are read (milliseconds with embedded previews), for at most `firstScreenHold`:
    // the cells then appear with their pictures, instead of as empty tiles for one frame, and
    // the interface thread does not paint tiles while the pictures it waits for are being read.
    void modelWasReset();
    void holdCellsForFirstScreen();
    void showHeldCells();
    void releaseHeldDecoding();

    QPointer<UserDefaultsController> m_defaults;
    ThumbnailCache m_cache;
    ThumbnailLoader *m_loader;
    PSImageBrowserModel *m_model;
    PSImageBrowserItemDelegate *m_itemDelegate;
    PSImageBrowserDelegate *m_delegate = nullptr;
    QTimer m_requestTimer;
    // The rows whose thumbnails were last asked for, with their paths, and the device pixel
    // ratio they were asked for at.
    std::vector<std::pair<int, QString>> m_requestedRows;
    qreal m_requestedRatio = 0;
    // Rows whose thumbnails arrived since the cells were last updated. A burst of thumbnails
    // costs one paint per frame instead of one per thumbnail, which leaves the cores to the
    // workers making the rest.
    std::vector<int> m_changedRows;
    toolkit::FrameCoalescer m_cellUpdates;
    QTimer m_firstScreenHold;
    QTimer m_decodingRelease;
    bool m_cellsHeld = false;
    // The sharp thumbnails wait until the held cells are painted with their first pictures.
    bool m_decodingHeld = false;
    int m_rowsAtLastReset = 0;
    qint32 m_previewSize = 0;
    float m_zoomValue = 0.35f;
    int m_cellsStyleMask = CellsStyleShadowed;
    bool m_darkAppearance = false;
    // Owned by the view (a child of it); set on the view and its scroll bars.
    OverlayScrollerStyle *m_scrollerStyle = nullptr;
    QColor m_backgroundColor;
};

} // namespace browser
