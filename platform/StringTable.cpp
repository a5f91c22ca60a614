/*
 * Loads localised text tables from resources on first use and caches each parsed table for the
 * life of the process.
 */
#include "platform/StringTable.h"

#include <QFile>
#include <QMutex>
#include <QRegularExpression>

// Q_INIT_RESOURCE cannot be used inside a namespace, hence this global helper.
static void initialiseStringResources()
{
    Q_INIT_RESOURCE(strings);
}

namespace platform {

namespace {

QString unescape(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A trailing lone backslash is kept as it is; otherwise \n becomes a newline and any other
        // escaped character stands for itself, so a\"b\\c reads as a"b\c.
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            result += c;
            continue;
        }
        const QChar next = text.at(++i);
        result += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
    }
    return result;
}

} // namespace

QHash<QString, QString> StringTable::parse(const QString &source)
{
    static const QRegularExpression entry(
        QStringLiteral(R"re(^\s*"((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)"\s*;)re"),
        QRegularExpression::MultilineOption);
    QHash<QString, QString> entries;
    for (auto it = entry.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // A key listed twice keeps its last value.
        entries.insert(unescape(match.captured(1)), unescape(match.captured(2)));
    }
    return entries;
}

QString StringTable::text(const QString &table, const QString &key, const QString &defaultValue)
{
    static QMutex mutex;
    static QHash<QString, QHash<QString, QString>> tables;
    QMutexLocker lock(&mutex);
    auto it = tables.constFind(table);
    if (it == tables.constEnd()) {
        initialiseStringResources();
        QFile file(QStringLiteral(":/strings/%1.strings").arg(table));
        const QString source =
            file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        // A missing resource caches an empty table, so its keys give the default and the file is
        // not tried again.
        it = tables.insert(table, parse(source));
    }
    return it->value(key, defaultValue);
}

} // namespace platform
