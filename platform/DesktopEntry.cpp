/*
 * Builds the text of a desktop-entry file from a DesktopEntry's fields. Each plain value passes
 * through escapedValue. List values also escape ';' and end each item with one. The executable
 * goes through quotedExecArgument, which applies the Exec line's own quoting first and the file
 * format's escapes last, because a reader undoes the format's escapes before it reads the quotes.
 */
#include "platform/DesktopEntry.h"

#include <QFileInfo>

#include <algorithm>

namespace platform {

namespace {

// A value of the desktop-entry file format: backslashes and line breaks escaped.
QString escapedValue(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    // Only backslash, newline, tab and carriage return change, each into two characters, so the
    // reserved size is a lower bound; for example "a\b" becomes "a\\b".
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            escaped += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

QString listValue(const QStringList &items)
{
    QString value;
    // Each item ends with ';', the last one too, so {"Graphics", "Viewer"} gives
    // "Graphics;Viewer;"; a ';' inside an item is written as "\;".
    for (const QString &item : items)
        value +=
            escapedValue(item).replace(QLatin1Char(';'), QStringLiteral("\\;")) + QLatin1Char(';');
    return value;
}

} // namespace

QString DesktopEntry::quotedExecArgument(const QString &argument)
{
    // Field codes start with "%": a literal one is doubled, in or out of quotes.
    QString word = argument;
    word.replace(QLatin1Char('%'), QStringLiteral("%%"));
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=");
    // An empty argument is never plain, so it becomes "" in quotes rather than vanishing from the
    // command line.
    const bool plain = !word.isEmpty() && std::none_of(word.cbegin(), word.cend(), [](QChar c) {
        return reserved.contains(c);
    });
    if (!plain) {
        QString quoted = QStringLiteral("\"");
        for (const QChar c : std::as_const(word)) {
            // Inside double quotes only these four characters take a backslash; for example a\b
            // becomes "a\\b" here, and the final escapedValue doubles both backslashes again to
            // "a\\\\b".
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        word = quoted + QLatin1Char('"');
    }
    // The file format unescapes the whole value once more before the quoting is read.
    return escapedValue(word);
}

QString DesktopEntry::text() const
{
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.5\n");
    const auto line = [&text](const char *key, const QString &value) {
        // Keys whose value is empty are left out, so an entry without an icon has no Icon line at
        // all.
        if (!value.isEmpty())
            text += QLatin1String(key) + QLatin1Char('=') + value + QLatin1Char('\n');
    };
    line("Name", escapedValue(name));
    line("GenericName", escapedValue(genericName));
    line("Comment", escapedValue(comment));
    // The value is never empty, so an Exec line is always written; "%u" is where the launcher puts
    // the single URL.
    line("Exec", quotedExecArgument(executable) + QStringLiteral(" %u"));
    line("TryExec", escapedValue(executable));
    line("Icon", escapedValue(iconPath));
    text += QStringLiteral("Terminal=false\n");
    line("Categories", listValue(categories));
    line("MimeType", listValue(mimeTypes));
    // The window class is the executable's file name, for example "/usr/bin/glimmerfold" gives
    // "glimmerfold".
    line("StartupWMClass", escapedValue(QFileInfo(executable).fileName()));
    return text;
}

} // namespace platform
