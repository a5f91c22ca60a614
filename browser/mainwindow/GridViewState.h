#pragma once

#include "photolibrary/PSPhotostreamEntity.h"

#include <QSet>
#include <QString>

#include <functional>

namespace browser {

class PSImageBrowserView;

// What a person is looking at in the grid, by photo rather than by index, so that it survives a
// reload that moves photos: the selected photos, and the first photo in sight with its distance
// from the top of the viewport (or that the grid was at its top). Main thread only.
class GridViewState
{
public:
    // The photo at a grid index, or null (the data source's answer).
    using ItemLookup = std::function<photolibrary::PSPhotostreamEntity::Pointer(quint64 index)>;

    static GridViewState capture(const PSImageBrowserView &view, const ItemLookup &itemAt);
    // After the reload: selects the same photos where they are now, and scrolls so that the
    // anchor photo is where it was, unless the grid was at its top.
    void restore(PSImageBrowserView &view, const ItemLookup &itemAt) const;

    bool wasAtTop() const { return m_atTop; }
    const QSet<QString> &selectedPhotos() const { return m_selected; }

private:
    QSet<QString> m_selected; // path hashes
    QString m_anchor;         // path hash of the first photo in sight
    int m_anchorOffset = 0;   // its top, in viewport coordinates
    bool m_atTop = true;
};

} // namespace browser
