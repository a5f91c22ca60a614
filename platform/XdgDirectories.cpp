/*
 * Reads and corrects the XDG base-folder variables. dataHome falls back to ~/.local/share when
 * XDG_DATA_HOME is not absolute. ignoreRelativePaths rewrites the process environment so that
 * later readers see only absolute values.
 */
#include "platform/XdgDirectories.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace platform {

namespace {

bool isAbsolute(const QString &path)
{
    // Only a leading slash counts as absolute, so an empty or unset variable is treated as
    // relative.
    return path.startsWith(QLatin1Char('/'));
}

} // namespace

QString XdgDirectories::dataHome()
{
    const QString value = qEnvironmentVariable("XDG_DATA_HOME");
    if (isAbsolute(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

void XdgDirectories::ignoreRelativePaths()
{
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_RUNTIME_DIR"}) {
        if (qEnvironmentVariableIsSet(name) && !isAbsolute(qEnvironmentVariable(name)))
            qunsetenv(name);
    }
    for (const char *name : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
        if (!qEnvironmentVariableIsSet(name))
            continue;
        const QStringList entries =
            qEnvironmentVariable(name).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        QStringList kept;
        for (const QString &entry : entries) {
            if (isAbsolute(entry))
                kept << entry;
        }
        // A list with no relative entries is left exactly as it was. A list with only relative
        // entries is unset rather than set to empty.
        if (kept.size() == entries.size())
            continue;
        if (kept.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(kept.join(QLatin1Char(':'))));
    }
}

} // namespace platform
