/*
 * Tells whether a folder sits on a loop-mounted image file. Pass one picks the holding mount from
 * mountinfo text and unescapes its fields. Pass two matches that mount's source against the loop
 * devices listed by "losetup --json". locate runs both on the live system, and every failure
 * yields an invalid DiskImage.
 */
#include "placement/DiskImageLocator.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace placement {

namespace {

// Mount points in mountinfo write space, tab, newline and backslash as three octal digits.
QString unescapedMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Example: "/mnt/my\040disk" becomes "/mnt/my disk". A backslash not followed by three
        // characters that parse as octal is kept as it is.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return QFile::decodeName(out);
}

bool holds(const QString &mountPoint, const QString &folder)
{
    // The root holds every path; mountSourceOf then drops a root result.
    if (mountPoint == QLatin1String("/"))
        return true;
    // The slash keeps "/mnt/a" from holding "/mnt/ab".
    return folder == mountPoint || folder.startsWith(mountPoint + QLatin1Char('/'));
}

constexpr int processTimeoutMs = 10000;

} // namespace

QString DiskImageLocator::mountSourceOf(const QString &folder, const QByteArray &mountInfo)
{
    QString bestPoint;
    QString bestSource;
    for (const QByteArray &line : mountInfo.split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf("-");
        // Fields 0 to 5 come before any optional fields, so the "-" separator sits at index 6 or
        // later, and the source is two fields after it. Example: "36 35 98:0 / /mnt/x rw master:1
        // - ext4 /dev/loop3 rw" gives mount point "/mnt/x", separator index 7 and source
        // "/dev/loop3".
        if (fields.size() < 5 || separator < 6 || separator + 2 >= fields.size())
            continue;
        const QString mountPoint = unescapedMountField(fields.at(4));
        if (!holds(mountPoint, folder))
            continue;
        // A later mount on the same point lies over the earlier one.
        if (mountPoint.size() >= bestPoint.size()) {
            bestPoint = mountPoint;
            bestSource = unescapedMountField(fields.at(separator + 2));
        }
    }
    // Empty both when the root mount holds the folder and when no line matched.
    return bestPoint == QLatin1String("/") ? QString() : bestSource;
}

DiskImage DiskImageLocator::loopImageOf(const QString &mountSource, const QByteArray &losetupJson)
{
    if (mountSource.isEmpty())
        return {};
    // Unreadable JSON gives an empty object, hence an empty array and an invalid result.
    const QJsonArray devices =
        QJsonDocument::fromJson(losetupJson).object().value(QLatin1String("loopdevices")).toArray();
    for (const QJsonValue &value : devices) {
        const QJsonObject device = value.toObject();
        const QString name = device.value(QLatin1String("name")).toString();
        const QString backingFile = device.value(QLatin1String("back-file")).toString();
        if (name.isEmpty() || backingFile.isEmpty())
            continue;
        static const QRegularExpression partition(QStringLiteral("^p[0-9]+$"));
        // "/dev/loop3p1" matches "/dev/loop3" because the rest is "p1", but "/dev/loop31" does
        // not, because the rest "1" lacks the "p".
        if (mountSource == name || (mountSource.startsWith(name) &&
                                    partition.match(mountSource.mid(name.size())).hasMatch()))
            return DiskImage{mountSource, name, backingFile};
    }
    return {};
}

DiskImage DiskImageLocator::locate(const QString &folder, const QString &mountInfoPath)
{
    QFile mountInfo(mountInfoPath);
    if (!mountInfo.open(QIODevice::ReadOnly))
        return {};
    const QString source = mountSourceOf(folder, mountInfo.readAll());
    if (source.isEmpty())
        return {};
    const QString losetup = QStandardPaths::findExecutable(QStringLiteral("losetup"));
    if (losetup.isEmpty())
        return {};
    QProcess process;
    process.start(losetup, {QStringLiteral("--json")});
    // A losetup that runs longer than 10 seconds, crashes or exits non-zero yields no image.
    if (!process.waitForFinished(processTimeoutMs) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return loopImageOf(source, process.readAllStandardOutput());
}

} // namespace placement
