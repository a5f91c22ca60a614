#pragma once

#include "browser/commands/UrlCommandTarget.h"

namespace browser {

// Stands in for the main window while the browser has none: it shows nothing and only writes a
// diagnostic line for each command it receives.
class HeadlessUrlCommandTarget final : public UrlCommandTarget
{
public:
    void bringToFront() override;
    void selectEntityWithFileName(const QString &fileName) override;
    void selectEntitiesWithIndexSet(const IndexRange &indexes) override;
};

} // namespace browser
