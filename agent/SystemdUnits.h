#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace agent {

// Turns a launch-agent property list into a systemd user ".path" unit that watches its WatchPaths
// and a ".service" unit that runs its ProgramArguments.
class SystemdUnits
{
public:
    struct Units
    {
        QString label;
        QString serviceText;
        QString pathText;
        bool runAtLoad = false;
    };

    // The units for a property list; nothing, with the reason in `error`, when the list lacks a
    // usable "Label" or "ProgramArguments" or holds a value a unit file cannot express.
    // A leading "~" in a watched path stands for `home`. Both units carry
    // "ConditionPathExists=" on `plistPath`, the list's own absolute path: once the list is
    // deleted, neither the folder watch nor the program starts again, at the next login or at a
    // change of the watched folder, without any unit having to be unloaded.
    static std::optional<Units> fromPropertyList(const QVariantMap &plist, const QString &home,
                                                 const QString &plistPath, QString *error);

    // Whether an absolute path can stand in a unit file as it is.
    static bool isExpressiblePath(const QString &path);
    // One argument of ExecStart=, quoted so that systemd passes it on unchanged.
    static QString quoteExecArgument(const QString &argument);
    // A value in which systemd's "%" specifiers stand for themselves.
    static QString escapeSpecifiers(const QString &value);
};

} // namespace agent
