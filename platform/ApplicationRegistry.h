#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

// An installed application as the desktop lists it.
struct ApplicationInfo
{
    // The desktop entry id, such as "org.example.Viewer.desktop".
    QString id;
    // The desktop entry file: the path the application is opened by.
    QString path;
    QString name;
    // The command it runs, without the placeholders for files: the program's absolute path and
    // its fixed arguments, one per line. Two entries with the same command are one application.
    QString command;
    QIcon icon;
};

// The desktop's applications: which ones open a file's type, every installed one, and opening
// files with one of them. Main thread only.
class ApplicationRegistry
{
public:
    // Desktop entries and MIME associations through GIO.
    static std::unique_ptr<ApplicationRegistry> create();

    virtual ~ApplicationRegistry() = default;

    // The applications for the content type of the file at `path`: the default one first, then
    // the others registered for the type, as the desktop answers; the default may come again
    // among the others.
    virtual QList<ApplicationInfo> applicationsForFile(const QString &path) const = 0;
    // Every application the desktop shows in its menus, by name.
    virtual QList<ApplicationInfo> allApplications() const = 0;
    // Opens the files with the application of the desktop entry at `applicationPath`: in one
    // launch when it takes several files, else one launch per file. False (with a warning) when
    // it could not be started.
    virtual bool openFiles(const QStringList &paths, const QString &applicationPath) const = 0;
};

} // namespace platform
