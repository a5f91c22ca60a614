#pragma once

#include <QList>
#include <QVariant>

#include <functional>

namespace persistence {

// Sorts `list` in place with a Shell sort (gaps 1, 4, 13, 40, ...), applying every swap at the same
// positions in each paired list too, so rows spread over several lists stay together. `compare`
// answers a negative number when its first argument orders before its second.
// Returns false, changing nothing, when there is no comparison or a paired list is shorter.
bool sortWithPairedLists(QVariantList &list,
                         const std::function<int(const QVariant &, const QVariant &)> &compare,
                         const QList<QVariantList *> &pairedLists);

} // namespace persistence
