#pragma once

#include "photolibrary/PSPhotostreamEntity.h"

#include <QtGlobal>

namespace browser {

class PSImageBrowserView;

// What the image grid shows: a number of items and the photo record at each index (photos, and
// possibly the meta entry at the end). The main window controller implements it. The grid asks
// for the number when its data is reloaded and for items while it paints and copies; both are
// answered on the main thread and must be cheap.
class PSImageBrowserDataSource
{
public:
    virtual ~PSImageBrowserDataSource() = default;

    virtual quint64 numberOfItemsInImageBrowser(PSImageBrowserView *view) = 0;
    // The record at `index` (below the number last answered), or null when there is none.
    virtual photolibrary::PSPhotostreamEntity::Pointer itemAtIndex(PSImageBrowserView *view,
                                                                   quint64 index) = 0;
};

} // namespace browser
