#pragma once

#include <QtGlobal>

namespace browser {

// A run of consecutive photo indexes, [location, location + length), kept as its two ends so that
// even the largest range costs nothing to hold. Indexes are never negative.
struct IndexRange
{
    qint64 location = 0;
    qint64 length = 0;

    // The non-negative indexes of [location, location + length), computed without overflow:
    // a negative length gives an empty range, a negative location loses the indexes below 0.
    static IndexRange fromLocationAndLength(qint32 location, qint32 length);

    bool isEmpty() const { return length <= 0; }
    // One past the last index.
    qint64 end() const { return location + length; }
    bool contains(qint64 index) const { return index >= location && index < end(); }

    friend bool operator==(const IndexRange &, const IndexRange &) = default;
};

} // namespace browser
