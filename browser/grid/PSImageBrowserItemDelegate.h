#pragma once

#include <QAbstractItemDelegate>

namespace browser {

class PSImageBrowserView;

// Paints the grid's items: builds a `PSImageBrowserCell` for each item from the item's state and
// lets it draw. Thumbnails arrive at the pixels their cells draw and are copied to the screen as
// they are; one made for another size is scaled once and kept in the process's pixmap cache, so
// scrolling redraws without rescaling. Main thread only.
class PSImageBrowserItemDelegate : public QAbstractItemDelegate
{
    Q_OBJECT
public:
    explicit PSImageBrowserItemDelegate(PSImageBrowserView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    PSImageBrowserView *m_view;
};

} // namespace browser
