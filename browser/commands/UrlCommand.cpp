/*
 * Parses a command URL into a command word and its slash-separated arguments. Only the text
 * between the first "://" and the next one is read, and arguments past `keptArguments` are counted
 * but not stored.
 */
#include "browser/commands/UrlCommand.h"

namespace browser {

std::optional<UrlCommand> UrlCommand::parse(QStringView url)
{
    const QStringView separator = u"://";
    const qsizetype schemeEnd = url.indexOf(separator);
    if (schemeEnd < 0)
        return std::nullopt;
    const qsizetype start = schemeEnd + separator.size();
    const qsizetype next = url.indexOf(separator, start);
    const QStringView path = url.mid(start, next < 0 ? url.size() - start : next - start);

    UrlCommand parsed;
    qsizetype slash = path.indexOf(u'/');
    parsed.m_command = (slash < 0 ? path : path.left(slash)).toString();
    // Each "/" opens one more argument, so "cmd/a//b/" gives command "cmd" and the arguments "a",
    // "", "b" and "", a count of 4.
    while (slash >= 0) {
        const qsizetype from = slash + 1;
        slash = path.indexOf(u'/', from);
        // Past the kept arguments only the count grows, so `argumentCount` can exceed the stored
        // list.
        if (parsed.m_argumentCount < keptArguments) {
            const QStringView argument = slash < 0 ? path.mid(from) : path.mid(from, slash - from);
            parsed.m_arguments.append(argument.toString());
        }
        ++parsed.m_argumentCount;
    }
    return parsed;
}

} // namespace browser
