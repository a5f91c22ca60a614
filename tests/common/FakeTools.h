#pragma once

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Command-line tools that a test puts on PATH in place of the real ones. Each run of a fake tool
// writes its arguments, one per line, into a file of its own under records(), copies every
// argument that names a file into copies() (so a test can look at what the tool was handed while
// it ran), prints its scripted output and ends with its scripted exit code. The test's PATH holds
// the fakes' folder only, so a real tool of the machine is never found, and is restored at the
// end.
class FakeTools
{
public:
    FakeTools();
    ~FakeTools();
    FakeTools(const FakeTools &) = delete;
    FakeTools &operator=(const FakeTools &) = delete;

    // Installs `name`; `output` is printed to standard output.
    void install(const QString &name, const QByteArray &output = {}, int exitCode = 0);
    void remove(const QString &name);

    QString folder() const { return m_root.filePath(QStringLiteral("bin")); }
    QString copies() const { return m_root.filePath(QStringLiteral("copies")); }
    // The runs of `name` so far, each its argument list, in no particular order.
    QList<QStringList> runsOf(const QString &name) const;

private:
    QString records() const { return m_root.filePath(QStringLiteral("records")); }

    QTemporaryDir m_root;
    QByteArray m_oldPath;
};
