#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace platform {

// The notifications of this application that still stand on the desktop, kept in one file that
// every process of the application shares: a later process can then replace, close or answer
// them, although only the process that posted a notification hears about it from the server.
//
// The entries belong to one notification server (`server`: the bus and the server's connection on
// it). Entries of another server are dropped when the file is next changed, since that server is
// gone and its ids mean nothing to the one that runs now (they may name someone else's
// notifications). Every change reads, changes and writes the file under a lock file, so the
// browser and the agent never undo each other's changes. With an empty path the entries live in
// this object only. Any thread.
class StandingNotificationStore
{
public:
    struct Entry
    {
        uint id = 0;
        QString owner; // the bus connection of the process that posted it
        QVariantMap userInfo;

        bool operator==(const Entry &other) const = default;
    };

    explicit StandingNotificationStore(QString filePath = QString());

    QString filePath() const { return m_filePath; }

    // The entries standing on `server`.
    QList<Entry> entries(const QString &server) const;
    // Adds `entry`, or replaces the entry with its id, and drops the entry `replaced` (the
    // notification that `entry` took the place of).
    void put(const QString &server, const Entry &entry, uint replaced = 0);
    // Removes and returns the entry with `id`; nothing when no entry has it. Of several processes
    // taking the same id, exactly one gets it.
    std::optional<Entry> take(const QString &server, uint id);
    // Removes and returns every entry.
    QList<Entry> takeAll(const QString &server);

private:
    struct Contents
    {
        QString server;
        QList<Entry> entries;
    };
    Contents read() const;
    bool write(const Contents &contents) const;
    // Runs `change` on the entries of `server` under the lock and writes them back.
    template<typename Change>
    void modify(const QString &server, Change change);

    QString m_filePath;
    Contents m_memory; // without a file
};

} // namespace platform
