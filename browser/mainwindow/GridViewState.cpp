/*
 * Keeps the grid's selection and scroll position across a reload, keyed by photo rather than by
 * index. capture reads the selected indexes and the first visible item that has a key, along with
 * that item's frame top. restore makes at most one pass over the model's rows, mapping keys back
 * to their new indexes. It then selects those indexes and moves the scroll bar by however far the
 * anchor drifted. Both calls must use the same item lookup, or the keys they compare will not
 * match.
 */
#include "browser/mainwindow/GridViewState.h"

#include "browser/grid/PSImageBrowserView.h"

#include <QScrollBar>

namespace browser {

using photolibrary::PSPhotostreamEntity;

namespace {

// Null entities and meta entities, such as the show-more tile, get an empty key, which capture and
// restore both skip. The path hash is preferred, and the path is used when the hash is empty.
QString photoKey(const PSPhotostreamEntity::Pointer &entity)
{
    if (!entity || entity->isMetaEntity())
        return {};
    return entity->pathhash().isEmpty() ? entity->path() : entity->pathhash();
}

} // namespace

GridViewState GridViewState::capture(const PSImageBrowserView &view, const ItemLookup &itemAt)
{
    GridViewState state;
    for (const quint64 index : view.selectionIndexes()) {
        const QString key = photoKey(itemAt(index));
        if (!key.isEmpty())
            state.m_selected.insert(key);
    }
    const QScrollBar *bar = view.verticalScrollBar();
    // A grid without a scroll bar counts as being at its top, so no anchor is looked for.
    state.m_atTop = !bar || bar->value() <= bar->minimum();
    if (!state.m_atTop) {
        const auto [first, end] = view.visibleItemRange();
        for (int row = first; row < end; ++row) {
            const QString key = photoKey(itemAt(quint64(row)));
            if (key.isEmpty())
                continue;
            state.m_anchor = key;
            // Only the first keyed row in the visible range becomes the anchor, and the break
            // stops the scan there.
            state.m_anchorOffset = view.itemFrameAtIndex(quint64(row)).top();
            break;
        }
    }
    return state;
}

void GridViewState::restore(PSImageBrowserView &view, const ItemLookup &itemAt) const
{
    // A view without a model has no rows, so no match is found and the selection stays untouched.
    const quint64 count = quint64(view.model() ? view.model()->rowCount() : 0);
    const bool findAnchor = !m_atTop && !m_anchor.isEmpty();
    QList<quint64> selection;
    std::optional<quint64> anchorIndex;
    // One pass over the items, only when there is something to find.
    if (!m_selected.isEmpty() || findAnchor) {
        qsizetype found = 0;
        for (quint64 index = 0; index < count; ++index) {
            const QString key = photoKey(itemAt(index));
            if (key.isEmpty())
                continue;
            if (m_selected.contains(key)) {
                selection << index;
                ++found;
            }
            if (findAnchor && !anchorIndex && key == m_anchor)
                anchorIndex = index;
            // The pass stops early once the number of matches equals the number of selected keys
            // and the anchor, if sought, has been found.
            if (found == m_selected.size() && (!findAnchor || anchorIndex))
                break;
        }
    }
    if (!selection.isEmpty())
        view.setSelectionIndexes(selection, false);

    QScrollBar *bar = view.verticalScrollBar();
    if (!bar)
        return;
    if (m_atTop) {
        bar->setValue(bar->minimum());
        return;
    }
    if (anchorIndex) {
        const int top = view.itemFrameAtIndex(*anchorIndex).top();
        // Example: the anchor's top was 40 when captured and is 340 after the reload, so the
        // scroll value grows by 300 and the anchor is back at 40.
        bar->setValue(bar->value() + (top - m_anchorOffset));
    }
}

} // namespace browser
