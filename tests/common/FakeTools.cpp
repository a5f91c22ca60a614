#include "common/FakeTools.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

FakeTools::FakeTools()
    : m_oldPath(qgetenv("PATH"))
{
    QDir(m_root.path()).mkpath(QStringLiteral("bin"));
    QDir(m_root.path()).mkpath(QStringLiteral("records"));
    QDir(m_root.path()).mkpath(QStringLiteral("copies"));
    // PATH is replaced rather than extended, so a tool the test did not install is not found by
    // name at all.
    qputenv("PATH", QFile::encodeName(folder()));
}

FakeTools::~FakeTools()
{
    // PATH is restored first; m_root and everything under it are removed only after this body,
    // when the members are destroyed.
    qputenv("PATH", m_oldPath);
    // A tool the program started on its own may still be writing its record; the folder is
    // removed once it is done, or it would stay behind, with the record it wrote meanwhile.
    QDeadlineTimer deadline(2000);
    while (!QDir(records()).entryList({QStringLiteral("partial.*")}, QDir::Files).isEmpty() &&
           !deadline.hasExpired())
        QThread::msleep(10);
    if (deadline.hasExpired())
        qWarning("A fake tool's run was still writing its record after 2 s; its files may stay.");
}

void FakeTools::install(const QString &name, const QByteArray &output, int exitCode)
{
    QFile script(QDir(folder()).filePath(name));
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(script.fileName()));
    // Absolute paths only: PATH holds nothing but the fakes.
    const QByteArray records = QFile::encodeName(this->records());
    const QByteArray copies = QFile::encodeName(this->copies());
    script.write("#!/bin/sh\n"
                 "record=$(/usr/bin/mktemp '" +
                 records +
                 "/partial.XXXXXX')\n"
                 "for argument in \"$@\"; do\n"
                 "  /usr/bin/printf '%s\\n' \"$argument\" >> \"$record\"\n"
                 "  if [ -f \"$argument\" ]; then /bin/cp \"$argument\" '" +
                 copies +
                 "/'; fi\n"
                 "done\n"
                 // The record appears whole, once the copies are made.
                 "/bin/mv \"$record\" '" +
                 records + "/" + name.toUtf8() +
                 ".'\"${record##*.}\"\n"
                 "/usr/bin/printf '%s' '" +
                 output +
                 "'\n"
                 "exit " +
                 QByteArray::number(exitCode) + "\n");
    script.close();
    // Owner read, write and execute, so the shell can run the script when it is found through
    // PATH.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void FakeTools::remove(const QString &name)
{
    QFile::remove(QDir(folder()).filePath(name));
}

QList<QStringList> FakeTools::runsOf(const QString &name) const
{
    QList<QStringList> runs;
    const QStringList files =
        QDir(records()).entryList({name + QStringLiteral(".*")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        QFile record(QDir(records()).filePath(file));
        if (!record.open(QIODevice::ReadOnly))
            continue;
        // One argument per line, each ended by a newline: arguments "a" and "" give "a\n\n", which
        // splits into "a", "", "".
        QStringList arguments = QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'));
        // Only the last element goes, so the empty argument survives, and a run with no arguments
        // yields an empty list.
        if (!arguments.isEmpty() && arguments.last().isEmpty())
            arguments.removeLast();
        runs << arguments;
    }
    return runs;
}
