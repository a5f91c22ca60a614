#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The desktop's launcher entry of an application: what menus show, what opens its URL scheme.
struct DesktopEntry
{
    QString id; // the file name without ".desktop", e.g. "me.tessaly.glimmerfold"
    QString name;
    QString genericName;
    QString comment;
    QString executable; // absolute path; "%u" (one URL) follows it on the command line
    QString iconPath;   // absolute path of the icon file
    QStringList categories;
    QStringList mimeTypes; // "x-scheme-handler/<scheme>" makes it the scheme's handler

    // The entry as a desktop-entry file.
    QString text() const;
    // `argument` as one word of an Exec line: quoted where it holds anything but plain
    // characters, with the quoting layer's and the file format's escapes.
    static QString quotedExecArgument(const QString &argument);
};

} // namespace platform
