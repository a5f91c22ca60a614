#pragma once

#include "photolibrary/PSPhotostreamEntity.h"

#include <QAbstractListModel>

namespace browser {

class PSImageBrowserDataSource;
class PSImageBrowserView;
class ThumbnailCache;

// The grid's items as a list model over its data source. The number of items is asked once per
// reload (the data source may count work in it); records are asked when they are needed. The
// thumbnail of an item comes from the grid's thumbnail cache, the meta entry's from its own
// image. Items can be dragged out as file URLs. Main thread only.
class PSImageBrowserModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        EntityRole = Qt::UserRole + 1, // PSPhotostreamEntity::Pointer
        ThumbnailRole,                 // QImage, null while there is none
        CellStateRole,                 // PSImageBrowserCell::State
        PathRole,                      // QString
        ThumbnailSizeRole, // QSize the thumbnail takes in its cell (a stand-in is smaller)
    };

    PSImageBrowserModel(PSImageBrowserView *view, ThumbnailCache &cache);

    void setDataSource(PSImageBrowserDataSource *dataSource);
    PSImageBrowserDataSource *dataSource() const { return m_dataSource; }

    // Asks the data source again for everything.
    void reloadData();
    // The thumbnail of `row` changed.
    void thumbnailChanged(int row);

    photolibrary::PSPhotostreamEntity::Pointer entityAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

private:
    PSImageBrowserView *m_view;
    ThumbnailCache &m_cache;
    PSImageBrowserDataSource *m_dataSource = nullptr;
    int m_count = 0;
};

} // namespace browser

Q_DECLARE_METATYPE(photolibrary::PSPhotostreamEntity::Pointer)
