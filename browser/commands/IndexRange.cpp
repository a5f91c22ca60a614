/*
 * Clamps a 32-bit location and length into a non-negative range in 64-bit arithmetic: location -3
 * with length 5 gives [0, 2).
 */
#include "browser/commands/IndexRange.h"

#include <algorithm>

namespace browser {

IndexRange IndexRange::fromLocationAndLength(qint32 location, qint32 length)
{
    const qint64 first = std::max<qint64>(location, 0);
    const qint64 end = qint64(location) + qint64(length);
    return IndexRange{first, std::max<qint64>(end - first, 0)};
}

} // namespace browser
