/*
 * Keeps standing-notification entries in memory, or in a JSON file holding one server string and
 * an array of id, owner and userInfo objects. Every change goes through modify(): it takes the
 * lock file, reads the file, starts afresh when the server differs, applies the change and writes
 * back only when something differs. entries() reads without the lock and relies on writes
 * replacing the file whole.
 */
#include "platform/StandingNotificationStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>

#include <limits>

namespace platform {

namespace {

const QString serverKey = QStringLiteral("server");
const QString notificationsKey = QStringLiteral("notifications");
const QString idKey = QStringLiteral("id");
const QString ownerKey = QStringLiteral("owner");
const QString userInfoKey = QStringLiteral("userInfo");

} // namespace

StandingNotificationStore::StandingNotificationStore(QString filePath)
    : m_filePath(std::move(filePath))
{}

StandingNotificationStore::Contents StandingNotificationStore::read() const
{
    if (m_filePath.isEmpty())
        return m_memory;
    QFile file(m_filePath);
    // A missing or unreadable file reads as no server and no entries; only the first 1 MiB is
    // read, so a larger file fails to parse and reads as empty too.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The file is ours, but any process of the user may have written it: whatever does not parse
    // counts as no entry.
    const QJsonObject root = QJsonDocument::fromJson(file.read(1 << 20)).object();
    Contents contents;
    contents.server = root.value(serverKey).toString();
    for (const QJsonValue &value : root.value(notificationsKey).toArray()) {
        const QJsonObject object = value.toObject();
        const qint64 id = object.value(idKey).toInteger();
        // Ids that are not positive integers fitting a uint are skipped, including a missing id,
        // which reads as 0.
        if (id <= 0 || id > qint64(std::numeric_limits<uint>::max()))
            continue;
        contents.entries.append({uint(id), object.value(ownerKey).toString(),
                                 object.value(userInfoKey).toObject().toVariantMap()});
    }
    return contents;
}

bool StandingNotificationStore::write(const Contents &contents) const
{
    QJsonArray notifications;
    for (const Entry &entry : contents.entries)
        notifications.append(
            QJsonObject{{idKey, qint64(entry.id)},
                        {ownerKey, entry.owner},
                        {userInfoKey, QJsonObject::fromVariantMap(entry.userInfo)}});
    const QJsonObject root{{serverKey, contents.server}, {notificationsKey, notifications}};
    // QSaveFile writes a temporary file and renames it over the old one on commit, so a reader
    // never sees a half-written file, and a failure leaves the old file in place.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        qWarning("Cannot keep the standing notifications in %s: %s", qPrintable(m_filePath),
                 qPrintable(file.errorString()));
        return false;
    }
    return true;
}

template<typename Change>
void StandingNotificationStore::modify(const QString &server, Change change)
{
    if (m_filePath.isEmpty()) {
        if (m_memory.server != server)
            m_memory = {server, {}};
        change(m_memory.entries);
        return;
    }
    // The folder must exist before the lock file can be created in it.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QLockFile lock(m_filePath + QStringLiteral(".lock"));
    // After five seconds the change goes ahead without the lock, so a stuck lock cannot block it
    // forever.
    if (!lock.tryLock(5000))
        qWarning("Cannot lock %s; changing it all the same", qPrintable(m_filePath));
    const Contents before = read();
    // Entries of another server are discarded here, and the change of server alone is enough to
    // make the file be written.
    Contents contents = before.server == server ? before : Contents{server, {}};
    change(contents.entries);
    // Unchanged contents, such as after taking an absent id, leave the file untouched.
    if (contents.server != before.server || contents.entries != before.entries)
        write(contents);
}

QList<StandingNotificationStore::Entry>
StandingNotificationStore::entries(const QString &server) const
{
    const Contents contents = read();
    return contents.server == server ? contents.entries : QList<Entry>();
}

void StandingNotificationStore::put(const QString &server, const Entry &entry, uint replaced)
{
    modify(server, [&](QList<Entry> &entries) {
        // For example, put(s, entry with id 7, 3) drops the entries 7 and 3 and appends the new 7
        // at the end.
        entries.removeIf([&](const Entry &e) { return e.id == entry.id || e.id == replaced; });
        entries.append(entry);
    });
}

std::optional<StandingNotificationStore::Entry>
StandingNotificationStore::take(const QString &server, uint id)
{
    std::optional<Entry> taken;
    modify(server, [&](QList<Entry> &entries) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries[i].id == id) {
                // Only the first entry with the id is removed.
                taken = entries.takeAt(i);
                return;
            }
        }
    });
    return taken;
}

QList<StandingNotificationStore::Entry> StandingNotificationStore::takeAll(const QString &server)
{
    QList<Entry> taken;
    // The swap hands over every entry and leaves the stored list empty, and that empty list is
    // then written.
    modify(server, [&](QList<Entry> &entries) { taken.swap(entries); });
    return taken;
}

} // namespace platform
