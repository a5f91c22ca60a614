#pragma once

#include <QHash>
#include <QString>

namespace platform {

// The application's localised texts, looked up by key in a named table ("UI", "Errors",
// "MoveApplication"). Tables are resources in the form of lines `"key" = "value";`; a missing key
// gives the default. Thread-safe; a table is read once.
class StringTable
{
public:
    static QString text(const QString &table, const QString &key,
                        const QString &defaultValue = QString());

    // Parses the text of a table; lines that are not entries are ignored.
    static QHash<QString, QString> parse(const QString &source);
};

} // namespace platform
