#include "browser/commands/IntValue.h"

#include <limits>

namespace browser {

qint32 intValue(QStringView text)
{
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulate the magnitude in 64 bits and stop growing once it passes every 32-bit value, so
    // thousands of digits cannot overflow.
    constexpr qint64 limit = qint64(std::numeric_limits<qint32>::max()) + 1;
    qint64 magnitude = 0;
    for (; i < size && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (magnitude <= limit)
            magnitude = magnitude * 10 + (text[i].unicode() - u'0');
    }
    if (negative)
        return magnitude >= limit ? std::numeric_limits<qint32>::min() : qint32(-magnitude);
    return magnitude >= limit ? std::numeric_limits<qint32>::max() : qint32(magnitude);
}

} // namespace browser
