#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace browser {

// A command of the "glimmerfold://" URL scheme. The text between the first "://" and the next
// "://" (or the end) is split at "/": the first component is the command word, every further
// component one argument, verbatim (no percent-decoding, empty components included). The scheme
// itself is not examined.
//
// A URL comes from any local process and is untrusted: parsing is linear in its length and keeps
// only the first few arguments (no command reads more), so a text of a million "/" does not build
// a million strings. Pure; callable from any thread.
class UrlCommand
{
public:
    // The number of leading arguments kept; the rest are only counted.
    static constexpr qsizetype keptArguments = 4;

    static QString bringToFront() { return QStringLiteral("bringToFront"); }
    static QString selectEntitiesWithIndexesInRange()
    {
        return QStringLiteral("selectEntitiesWithIndexesInRange");
    }
    static QString showEntitiyWithFileName() { return QStringLiteral("showEntitiyWithFileName"); }
    static QString reload() { return QStringLiteral("reload"); }

    // The command of `url`, or nothing when the text holds no "://".
    static std::optional<UrlCommand> parse(QStringView url);

    QString command() const { return m_command; }
    qsizetype argumentCount() const { return m_argumentCount; }
    // Argument `index` (from 0) if it is one of the kept ones; a null string otherwise.
    QString argument(qsizetype index) const { return m_arguments.value(index); }

private:
    QString m_command;
    QStringList m_arguments;
    qsizetype m_argumentCount = 0;
};

} // namespace browser
