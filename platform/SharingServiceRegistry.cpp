/*
 * Builds a fresh list of sharing services from the tools found on PATH each time a menu asks, and
 * keeps a list of reachable phones that is refreshed in the background. Each tool becomes a
 * ToolSharingService that turns staged file paths into its command line. All of them share the one
 * staging area owned here, and the list always ends with the clipboard service. Phone entries come
 * from the answer to the previous query, and building a menu starts the next query.
 */
#include "platform/SharingServiceRegistry.h"

#include "platform/ClipboardSharingService.h"
#include "platform/SharingStagingArea.h"
#include "platform/StringTable.h"
#include "platform/ToolSharingService.h"

#include <QProcess>
#include <QStandardPaths>

namespace platform {

namespace {

const QString emailTool = QStringLiteral("xdg-email");
const QString phoneTool = QStringLiteral("kdeconnect-cli");
const QStringList bluetoothTools = {QStringLiteral("bluetooth-sendto"),
                                    QStringLiteral("blueman-sendto")};

// The key doubles as the default, so an untranslated key such as "Send to %1" shows as itself
// before the phone name is filled in.
QString uiText(const QString &key)
{
    return StringTable::text(QStringLiteral("UI"), key, key);
}

// Returns the icon for the first name the current theme has, or a null icon when the theme has
// none of them.
QIcon themeIcon(std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
        if (!icon.isNull())
            return icon;
    }
    return {};
}

} // namespace

SharingServiceRegistry::SharingServiceRegistry(QObject *parent)
    : QObject(parent)
    , m_area(std::make_unique<SharingStagingArea>())
{
    refreshPhones();
}

SharingServiceRegistry::~SharingServiceRegistry()
{
    // Disconnecting first keeps the finished handler from writing m_phones or emitting during
    // destruction; the wait gives the killed query up to one second to end before its QObject
    // parent deletes it.
    if (m_phoneQuery) {
        m_phoneQuery->disconnect(this);
        m_phoneQuery->kill();
        m_phoneQuery->waitForFinished(1000);
    }
}

std::vector<std::unique_ptr<SharingService>>
SharingServiceRegistry::sharingServicesForItems(const QList<SharingItem> &items)
{
    std::vector<std::unique_ptr<SharingService>> services;
    // An empty selection yields no services at all, not even Copy.
    if (items.isEmpty())
        return services;

    const QString email = QStandardPaths::findExecutable(emailTool);
    if (!email.isEmpty()) {
        services.push_back(std::make_unique<ToolSharingService>(
            uiText(QStringLiteral("Email")), themeIcon({"mail-message-new", "mail-send"}), email,
            [](const QStringList &files) {
                QStringList arguments;
                for (const QString &file : files)
                    arguments << QStringLiteral("--attach") << file;
                return arguments;
            },
            ToolSharingService::Runs::OnceForAllFiles, *m_area));
    }

    const QString phone = QStandardPaths::findExecutable(phoneTool);
    if (!phone.isEmpty()) {
        // Each phone gets its own entry, and its id is captured by value so the arguments stay
        // right after m_phones is replaced.
        for (const Phone &device : std::as_const(m_phones)) {
            const QString id = device.id;
            services.push_back(std::make_unique<ToolSharingService>(
                uiText(QStringLiteral("Send to %1")).arg(device.name),
                themeIcon({"kdeconnect", "smartphone", "phone"}), phone,
                [id](const QStringList &files) {
                    // OncePerFile hands over a one-file list, so only its first element is used.
                    return QStringList{QStringLiteral("--device"), id, QStringLiteral("--share"),
                                       files.value(0)};
                },
                ToolSharingService::Runs::OncePerFile, *m_area));
        }
        // For the next menu: phones come and go.
        refreshPhones();
    }

    for (const QString &tool : bluetoothTools) {
        const QString bluetooth = QStandardPaths::findExecutable(tool);
        if (bluetooth.isEmpty())
            continue;
        services.push_back(std::make_unique<ToolSharingService>(
            uiText(QStringLiteral("Bluetooth")), themeIcon({"bluetooth", "bluetooth-active"}),
            bluetooth, [](const QStringList &files) { return files; },
            ToolSharingService::Runs::OnceForAllFiles, *m_area));
        // Only the first Bluetooth tool found is offered.
        break;
    }

    services.push_back(std::make_unique<ClipboardSharingService>(
        uiText(QStringLiteral("Copy")), themeIcon({"edit-copy"}), *m_area));
    return services;
}

void SharingServiceRegistry::refreshPhones()
{
    // At most one query runs at a time; a request made meanwhile is answered by the running query.
    if (m_phoneQuery)
        return;
    const QString tool = QStandardPaths::findExecutable(phoneTool);
    // Without the tool there are no phones, and no signal is emitted.
    if (tool.isEmpty()) {
        m_phones.clear();
        return;
    }
    auto *query = new QProcess(this);
    m_phoneQuery = query;
    query->setStandardInputFile(QProcess::nullDevice());
    query->setProcessChannelMode(QProcess::SeparateChannels);
    query->setStandardErrorFile(QProcess::nullDevice());
    connect(query, &QProcess::finished, this,
            [this, query](int exitCode, QProcess::ExitStatus status) {
                // A nonzero exit or a crash leaves an empty list rather than keeping the previous
                // one.
                m_phones = status == QProcess::NormalExit && exitCode == 0
                               ? parsePhones(query->readAllStandardOutput())
                               : QList<Phone>();
                query->deleteLater();
                m_phoneQuery.clear();
                emit phonesRefreshed();
            });
    connect(query, &QProcess::errorOccurred, this, [this, query](QProcess::ProcessError error) {
        // Only a failed start ends a query without finished; other errors are left to the finished
        // handler.
        if (error != QProcess::FailedToStart)
            return;
        m_phones.clear();
        query->deleteLater();
        m_phoneQuery.clear();
        emit phonesRefreshed();
    });
    query->start(tool, {QStringLiteral("--list-available"), QStringLiteral("--id-name-only")});
}

QList<SharingServiceRegistry::Phone> SharingServiceRegistry::parsePhones(const QByteArray &output)
{
    QList<Phone> phones;
    for (const QByteArray &line : output.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        const qsizetype space = text.indexOf(QLatin1Char(' '));
        // After trimming, a line with no space (index -1) has no name and is skipped; for example,
        // "d1 Kitchen phone" gives id "d1" and name "Kitchen phone".
        if (space <= 0)
            continue;
        phones << Phone{text.left(space), text.mid(space + 1).trimmed()};
    }
    return phones;
}

} // namespace platform
