#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

struct sqlite3;

// Points the process's shared database manager at a fresh file in a temporary folder, with empty
// record caches, and closes it again when the test ends. Also reads the file through a connection
// of its own, so tests check what was really written.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();

    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }

    // Opens the store's connection now, so that a test's log capture starts after the open and
    // its main-thread warning.
    void open() const;

    // Closes the store's connection and empties the identity map, as a new process would start.
    void reopenAsNewProcess();

    // Runs a query on an independent connection; each row's columns joined by "|", null as "NULL".
    QStringList query(const QString &sql) const;
    // A single value, or an invalid QVariant when there is no row.
    QString scalar(const QString &sql) const;
    // Executes SQL on an independent connection; fails the test with SQLite's message on error.
    void execute(const QString &sql) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};
