/*
 * Splits each version at the dots, pads both to three components and compares them left to right
 * as integers; the first difference decides.
 */
#include "browser/settings/VersionComparator.h"

#include "browser/commands/IntValue.h"

namespace browser {

bool VersionComparator::isVersion(const QString &version, const QString &greaterThanVersion)
{
    const QStringList a = normaliseValuesFromArray(version.split(u'.'));
    const QStringList b = normaliseValuesFromArray(greaterThanVersion.split(u'.'));
    // Example: "1.2" against "1.1.9" pads to 1,2,0 and 1,1,9; the second component decides, giving
    // true. Equal versions fall through to false.
    for (int i = 0; i < 3; ++i) {
        const qint32 left = intValue(a.at(i));
        const qint32 right = intValue(b.at(i));
        if (left != right)
            return left > right;
    }
    return false;
}

QStringList VersionComparator::normaliseValuesFromArray(const QStringList &components)
{
    QStringList normalised = components;
    while (normalised.size() < 3)
        normalised.append(QStringLiteral("0"));
    return normalised;
}

} // namespace browser
