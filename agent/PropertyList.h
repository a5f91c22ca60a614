#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace agent {

// The XML property-list format of launch-agent files: a dictionary of strings, booleans,
// integers, and arrays and dictionaries of those.
class PropertyList
{
public:
    // The document text for `dictionary`.
    static QByteArray toXml(const QVariantMap &dictionary);
    // Writes the document atomically (a temporary file renamed over the target).
    static bool write(const QString &path, const QVariantMap &dictionary);
    // The top-level dictionary of a document, or nothing with the reason in `error`.
    static std::optional<QVariantMap> read(const QString &path, QString *error = nullptr);
    static std::optional<QVariantMap> fromXml(const QByteArray &xml, QString *error = nullptr);
};

} // namespace agent
