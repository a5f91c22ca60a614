#pragma once

#include <QString>
#include <QStringList>

namespace browser {

// Compares dotted version strings such as "1.0.4" by their first three components, each read as
// its leading decimal integer (text without one counts as 0). Components beyond the third are
// never compared. Pure; callable from any thread.
class VersionComparator
{
public:
    // True when `version` is strictly greater than `greaterThanVersion`.
    static bool isVersion(const QString &version, const QString &greaterThanVersion);

    // `components` unchanged when it has 3 or more entries; otherwise padded at the end with "0"
    // up to exactly 3.
    static QStringList normaliseValuesFromArray(const QStringList &components);
};

} // namespace browser
