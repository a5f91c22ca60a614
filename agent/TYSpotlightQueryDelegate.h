#pragma once

#include <QStringList>

namespace agent {

class TYSpotlightQuery;

// Receives the result of a TYSpotlightQuery, on the query's own thread.
class TYSpotlightQueryDelegate
{
public:
    virtual ~TYSpotlightQueryDelegate() = default;
    virtual void spotlightQueryDidFinishWithResult(TYSpotlightQuery *query,
                                                   const QStringList &result) = 0;
};

} // namespace agent
