/*
 * Converts between camel-case class and property names and underscored table and column names.
 * Class-to-table and table-to-class results are memoized in two separate process-lifetime caches,
 * each guarded by its own mutex; column and property conversions are recomputed on every call.
 */
#include "persistence/NameMapping.h"

#include <QHash>
#include <QMutex>

namespace persistence {

namespace {

// A character "equals its own upper-case form" when it is an upper-case letter or has no case at
// all (digits, "_", punctuation): each such character after the first starts a new word.
QString underscoreWords(const QString &name)
{
    QString result;
    // Reserves for the worst case, where every character after the first adds an underscore.
    result.reserve(name.size() * 2);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // Example: "PSPhoto" gives p, _s, _p, hoto, so "p_s_photo"; a digit also starts a word, so
        // "v2" becomes "v_2".
        if (i > 0 && c == c.toUpper())
            result += QLatin1Char('_');
        result += c.toLower();
    }
    return result;
}

class NameCache
{
public:
    template<typename Compute>
    QString lookup(const QString &key, Compute compute)
    {
        // The compute runs under the lock, so concurrent first lookups of one key compute it once;
        // every later lookup returns the cached copy.
        QMutexLocker lock(&m_mutex);
        auto it = m_names.constFind(key);
        if (it == m_names.constEnd())
            it = m_names.insert(key, compute(key));
        return *it;
    }

private:
    QMutex m_mutex;
    QHash<QString, QString> m_names;
};

} // namespace

QString tableNameForClassName(const QString &className)
{
    static NameCache cache;
    return cache.lookup(className, underscoreWords);
}

QString classNameForTableName(const QString &tableName)
{
    static NameCache cache;
    return cache.lookup(tableName, [](const QString &table) {
        QString result;
        // Starting true capitalises the first letter; each underscore is dropped and capitalises
        // the letter after it, so "p_s_photo" gives "PSPhoto".
        bool upperNext = true;
        for (const QChar c : table) {
            if (c == QLatin1Char('_')) {
                upperNext = true;
                continue;
            }
            result += upperNext ? c.toUpper() : c;
            upperNext = false;
        }
        return result;
    });
}

QString stringAsSQLColumnName(const QString &propertyName)
{
    // Any upper-case character sends the name through underscoreWords; an all-lower name, digits
    // included, is returned unchanged, so "v2" stays "v2".
    if (propertyName == propertyName.toLower())
        return propertyName;
    return underscoreWords(propertyName);
}

QString stringAsPropertyString(const QString &columnName)
{
    if (!columnName.contains(QLatin1Char('_')))
        return columnName;
    QString result;
    result.reserve(columnName.size());
    bool upperNext = false;
    for (qsizetype i = 0; i < columnName.size(); ++i) {
        const QChar c = columnName.at(i);
        if (c == QLatin1Char('_')) {
            upperNext = true;
            continue;
        }
        // Underscores are dropped and the character after each is capitalised: "import_timestamp"
        // gives "importTimestamp".
        result += (upperNext && i > 0) ? c.toUpper() : c;
        upperNext = false;
    }
    return result;
}

QString stringByUppercasingFirstLetter(const QString &text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

QString stringByLowercasingFirstLetter(const QString &text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toLower() + text.mid(1);
}

} // namespace persistence
