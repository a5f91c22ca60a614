#pragma once

#include "platform/SharingItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QProcess;

namespace platform {

class SharingService;
class SharingStagingArea;

// The sharing services this machine offers, found each time a menu asks, so a tool installed
// while the browser runs is offered from the next menu on. In menu order:
//
// - "Email": `xdg-email --attach FILE ...` (one run for all photos), when xdg-email is installed;
// - "Send to NAME": one per reachable paired phone, `kdeconnect-cli --device ID --share FILE`
//   (one run per photo), when kdeconnect-cli is installed. The phones are asked for in the
//   background (`kdeconnect-cli --list-available --id-name-only`) at construction and after each
//   menu, so building a menu never waits for them; the list is the one last answered;
// - "Bluetooth": `bluetooth-sendto FILE ...`, or else `blueman-sendto FILE ...`, when installed;
// - "Copy": the clipboard, always.
//
// Tools are found on PATH. Tools that take files get the images as staged files (see
// SharingStagingArea), which the registry keeps until it is destroyed. Main thread only.
class SharingServiceRegistry : public QObject
{
    Q_OBJECT
public:
    struct Phone
    {
        QString id;
        QString name;
    };

    explicit SharingServiceRegistry(QObject *parent = nullptr);
    ~SharingServiceRegistry() override;

    // New services for the items, in menu order; none for no items. The caller owns them.
    std::vector<std::unique_ptr<SharingService>>
    sharingServicesForItems(const QList<SharingItem> &items);

    // Asks for the reachable paired phones in the background, unless a question is running.
    void refreshPhones();
    QList<Phone> phones() const { return m_phones; }
    // Parses the phone tool's "ID NAME" lines.
    static QList<Phone> parsePhones(const QByteArray &output);

    SharingStagingArea &stagingArea() const { return *m_area; }

signals:
    // The phone list was answered (or the question failed, which leaves no phones).
    void phonesRefreshed();

private:
    std::unique_ptr<SharingStagingArea> m_area;
    QList<Phone> m_phones;
    QPointer<QProcess> m_phoneQuery;
};

} // namespace platform
