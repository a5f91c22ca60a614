/*
 * Loads the browser's string tables from resources on the first lookup of each table name, keeps
 * every line that is a quoted key = quoted text entry, and answers all later lookups from that
 * cache.
 */
#include "browser/UIStrings.h"

#include <QFile>
#include <QRegularExpression>

namespace browser {

namespace {

// A backslash before n becomes a newline; before any other character it leaves that character
// alone, so \" gives a quote. A lone final backslash is kept.
QString unescaped(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[++i];
            result += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
        } else {
            result += text[i];
        }
    }
    return result;
}

const QHash<QString, QString> &table(const QString &name)
{
    static QHash<QString, QHash<QString, QString>> loaded;
    // A table whose resource cannot be opened is stored empty, so it is not looked for again and
    // every key falls back to itself.
    auto found = loaded.find(name);
    if (found == loaded.end()) {
        QFile file(QStringLiteral(":/glimmerfold/browser-strings/") + name +
                   QStringLiteral(".strings"));
        QHash<QString, QString> entries;
        if (file.open(QIODevice::ReadOnly))
            entries = UIStrings::parse(QString::fromUtf8(file.readAll()));
        found = loaded.insert(name, entries);
    }
    return *found;
}

} // namespace

QHash<QString, QString> UIStrings::parse(const QString &source)
{
    static const QRegularExpression entry(
        QString::fromLatin1(R"re(^\s*"((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)"\s*;\s*$)re"));
    QHash<QString, QString> entries;
    for (const QString &line : source.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = entry.match(line);
        // A key given twice keeps its last text; a CRLF line still matches, because its \r falls
        // under the trailing \s*.
        if (match.hasMatch())
            entries.insert(unescaped(match.captured(1)), unescaped(match.captured(2)));
    }
    return entries;
}

QString UIStrings::localizedString(const QString &key, const QString &tableName)
{
    return table(tableName).value(key, key);
}

} // namespace browser
