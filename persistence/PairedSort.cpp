/*
 * Checks its inputs, then runs gapped insertion passes over the list, mirroring each swap into
 * every paired list through one helper.
 */
#include "persistence/PairedSort.h"

#include "platform/SystemLog.h"

namespace persistence {

bool sortWithPairedLists(QVariantList &list,
                         const std::function<int(const QVariant &, const QVariant &)> &compare,
                         const QList<QVariantList *> &pairedLists)
{
    if (!compare) {
        platform::SystemLog::diagnostic(QStringLiteral("compare null selector given"));
        return false;
    }
    const qsizetype count = list.size();
    for (const QVariantList *paired : pairedLists) {
        // A null or shorter paired list rejects the call before any swap, so no list is left half
        // sorted.
        if (!paired || paired->size() < count)
            return false;
    }

    qsizetype gap = 1;
    // Picks the largest gap in 1, 4, 13, 40 not above count: for 20 elements the gap starts at 13,
    // then 4, then 1, then stops at 0.
    while (gap * 3 + 1 <= count)
        gap = gap * 3 + 1;
    const auto swapAt = [&](qsizetype a, qsizetype b) {
        list.swapItemsAt(a, b);
        for (QVariantList *paired : pairedLists)
            paired->swapItemsAt(a, b);
    };
    for (; gap >= 1; gap /= 3) {
        for (qsizetype i = 0; i + gap < count; ++i) {
            for (qsizetype j = i; j >= 0 && compare(list.at(j + gap), list.at(j)) < 0; j -= gap)
                swapAt(j, j + gap);
        }
    }
    return true;
}

} // namespace persistence
