/*
 * Translates a launch-agent dictionary into the text of two systemd user units and checks every
 * value it copies into them. The label must match a restricted pattern. Program arguments must
 * hold no control characters and are each quoted for ExecStart. Watched paths are expanded from
 * "~" against `home` and must be absolute, control-free and without leading or trailing
 * whitespace. The path unit has one PathChanged line per watched path and starts the service of
 * the same label.
 */
#include "agent/SystemdUnits.h"

#include <QRegularExpression>

namespace agent {

namespace {

bool hasControlCharacters(const QString &text)
{
    // Covers the C0 controls and DEL; a newline inside a value would otherwise begin a new line of
    // the unit file.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

QStringList stringList(const QVariant &value)
{
    QStringList list;
    for (const QVariant &item : value.toList())
        list << item.toString();
    return list;
}

} // namespace

bool SystemdUnits::isExpressiblePath(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) && !hasControlCharacters(path) &&
           path.trimmed() == path;
}

QString SystemdUnits::escapeSpecifiers(const QString &value)
{
    // Example: "50%" becomes "50%%", which systemd reads back as "50%".
    return QString(value).replace(QLatin1Char('%'), QStringLiteral("%%"));
}

QString SystemdUnits::quoteExecArgument(const QString &argument)
{
    QString quoted;
    quoted.reserve(argument.size() + 2);
    quoted += QLatin1Char('"');
    for (const QChar c : argument) {
        // Example: the argument `say "hi" $HOME` becomes `"say \"hi\" $$HOME"`.
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('$')) {
            quoted += QStringLiteral("$$"); // no variable expansion
            continue;
        }
        if (c == QLatin1Char('%')) {
            quoted += QStringLiteral("%%"); // no specifier expansion
            continue;
        }
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

std::optional<SystemdUnits::Units> SystemdUnits::fromPropertyList(const QVariantMap &plist,
                                                                  const QString &home,
                                                                  const QString &plistPath,
                                                                  QString *error)
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    // Letters, digits, dot, underscore and hyphen, with no punctuation first, so the label can
    // stand in unit names and in the Unit= line without escaping.
    static const QRegularExpression labelPattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    Units units;
    units.label = plist.value(QStringLiteral("Label")).toString();
    if (!labelPattern.match(units.label).hasMatch())
        return fail(QStringLiteral("the property list has no usable Label"));

    const QStringList program = stringList(plist.value(QStringLiteral("ProgramArguments")));
    // Only the program path has to be absolute; the arguments after it may be relative or empty,
    // and an empty one is written as "".
    if (program.isEmpty() || program.first().isEmpty() ||
        !program.first().startsWith(QLatin1Char('/')))
        return fail(QStringLiteral("ProgramArguments must start with an absolute program path"));
    QStringList exec;
    for (const QString &argument : program) {
        if (hasControlCharacters(argument))
            return fail(QStringLiteral("a program argument holds a control character"));
        exec << quoteExecArgument(argument);
    }

    QStringList watched;
    for (QString path : stringList(plist.value(QStringLiteral("WatchPaths")))) {
        // Only a bare "~" or a "~/" prefix is expanded: with home "/home/u", "~/Pictures" becomes
        // "/home/u/Pictures", while "~other/x" is left as it is and then fails the absolute-path
        // check.
        if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
            path = home + path.mid(1);
        if (!isExpressiblePath(path))
            return fail(
                QStringLiteral("a watched path cannot be expressed in a unit file: %1").arg(path));
        watched << path;
    }

    if (!isExpressiblePath(plistPath))
        return fail(
            QStringLiteral("the property list's path cannot be expressed in a unit file: %1")
                .arg(plistPath));

    units.runAtLoad = plist.value(QStringLiteral("RunAtLoad")).toBool();
    const bool keepAlive = plist.value(QStringLiteral("KeepAlive")).toBool();
    // The plist path is escaped for specifiers; the label needs no escaping because its pattern
    // excludes "%".
    const QString description =
        QStringLiteral("Description=Glimmerfold launch agent %1\n").arg(units.label) +
        QStringLiteral("ConditionPathExists=%1\n").arg(escapeSpecifiers(plistPath));

    units.serviceText = QStringLiteral("[Unit]\n") + description +
                        QStringLiteral("\n[Service]\nType=simple\n") +
                        QStringLiteral("ExecStart=%1\n").arg(exec.join(QLatin1Char(' '))) +
                        (keepAlive ? QStringLiteral("Restart=always\n") : QString());

    // runAtLoad is returned to the caller rather than written into either unit; only the path unit
    // has an [Install] section.
    units.pathText = QStringLiteral("[Unit]\n") + description + QStringLiteral("\n[Path]\n");
    for (const QString &path : std::as_const(watched))
        units.pathText += QStringLiteral("PathChanged=%1\n").arg(escapeSpecifiers(path));
    units.pathText +=
        QStringLiteral("Unit=%1.service\n\n[Install]\nWantedBy=default.target\n").arg(units.label);
    return units;
}

} // namespace agent
