#pragma once

#include "browser/commands/IndexRange.h"

#include <QString>

namespace browser {

// What the URL commands act on: the main window controller. Main thread only.
class UrlCommandTarget
{
public:
    virtual ~UrlCommandTarget() = default;

    // Activates the application ahead of the others, makes the main window key and brings it to
    // the front.
    virtual void bringToFront() = 0;
    // Selects the photo whose file name (last path component) is `fileName`.
    virtual void selectEntityWithFileName(const QString &fileName) = 0;
    // Selects the photos at these indexes of the grid, replacing the selection; an empty range
    // clears it. The range may reach beyond the photos loaded.
    virtual void selectEntitiesWithIndexSet(const IndexRange &indexes) = 0;
};

} // namespace browser
