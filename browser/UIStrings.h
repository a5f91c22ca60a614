#pragma once

#include <QHash>
#include <QString>

namespace browser {

// The browser's user-visible texts, looked up by key in the string tables among its resources
// (":/glimmerfold/browser-strings/<table>.strings", lines of the form "key" = "text";). The
// default table is "UI". A key the table lacks gives the key itself, which is also its English
// text.
//
// Tables are read once, on first use. Main thread only.
class UIStrings
{
public:
    static QString localizedString(const QString &key, const QString &table = uiTable());
    static QString uiTable() { return QStringLiteral("UI"); }

    // The entries of a table's text; lines that are not entries (comments, blank lines) are
    // skipped.
    static QHash<QString, QString> parse(const QString &source);
};

} // namespace browser
