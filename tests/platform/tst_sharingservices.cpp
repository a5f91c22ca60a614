// The sharing services the machine offers, found through fake tools on PATH that record how they
// were run.
#include "common/FakeTools.h"

#include "platform/SharingService.h"
#include "platform/SharingServiceDelegate.h"
#include "platform/SharingServiceRegistry.h"
#include "platform/SharingStagingArea.h"
#include "platform/ToolSharingService.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using platform::SharingItem;
using platform::SharingService;
using platform::SharingServiceRegistry;

namespace {

// Records each outcome: the item count on success and the error text on failure, so a test can
// wait on answered() and then check which kind arrived.
class RecordingDelegate final : public platform::SharingServiceDelegate
{
public:
    void didShareItems(SharingService &, const QList<SharingItem> &items) override
    {
        shared << items.size();
    }
    void didFailToShareItems(SharingService &, const QList<SharingItem> &,
                             const QString &error) override
    {
        errors << error;
    }
    // True once either callback ran; tests poll it with QTRY_VERIFY while the event loop runs.
    bool answered() const { return !shared.isEmpty() || !errors.isEmpty(); }

    QList<qsizetype> shared;
    QStringList errors;
};

// A solid 40x30 image of one colour, so the colour read back from any pixel tells which item a
// file came from.
SharingItem colouredItem(const QColor &colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return SharingItem::fromImage(image);
}

// Titles in the order the registry returned its services; the tests compare them as a list, so
// order counts.
QStringList titlesOf(const std::vector<std::unique_ptr<SharingService>> &services)
{
    QStringList titles;
    for (const auto &service : services)
        titles << service->title();
    return titles;
}

// The first service with that title, or nullptr; callers check it with QVERIFY before use.
SharingService *serviceTitled(const std::vector<std::unique_ptr<SharingService>> &services,
                              const QString &title)
{
    for (const auto &service : services) {
        if (service->title() == title)
            return service.get();
    }
    return nullptr;
}

// The registry, once it knows the phones (it asks for them as it is made).
std::unique_ptr<SharingServiceRegistry> readyRegistry(bool phoneToolInstalled)
{
    auto registry = std::make_unique<SharingServiceRegistry>();
    if (phoneToolInstalled) {
        // Waits up to 10 s for phonesRefreshed; a timeout only warns, so the test goes on and
        // fails later on what it offers.
        QSignalSpy refreshed(registry.get(), &SharingServiceRegistry::phonesRefreshed);
        if (!refreshed.wait(10000))
            qWarning("the phone list was never answered");
    }
    return registry;
}

bool sameColour(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12 &&
           qAbs(a.blue() - b.blue()) < 12;
}

} // namespace

class TestSharingServices : public QObject
{
    Q_OBJECT

private slots:
    void offeredServicesFollowTheInstalledTools_data();
    void offeredServicesFollowTheInstalledTools();
    void emailGetsEveryReadableImageAsAFile();
    void phoneGetsEachPhotoOnItsOwnRun();
    void failedToolRemovesItsFilesAndSaysWhy();
    void clipboardHoldsTheImageAndEveryPhotoAsAFile();
    void phoneListParsing_data();
    void phoneListParsing();
};

// Rows tie installed tools to titles in a fixed order: Email, one entry per phone, Bluetooth, then
// Copy, which comes last in every row and needs no tool.
void TestSharingServices::offeredServicesFollowTheInstalledTools_data()
{
    QTest::addColumn<QStringList>("tools");
    QTest::addColumn<QByteArray>("phones");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("no tool: the clipboard only")
        << QStringList() << QByteArray() << QStringList{"Copy"};
    QTest::newRow("mail") << QStringList{"xdg-email"} << QByteArray()
                          << QStringList{"Email", "Copy"};
    QTest::newRow("the second bluetooth tool")
        << QStringList{"blueman-sendto"} << QByteArray() << QStringList{"Bluetooth", "Copy"};
    // Either bluetooth tool, or both, yields one single service.
    QTest::newRow("two bluetooth tools give one service")
        << QStringList{"bluetooth-sendto", "blueman-sendto"} << QByteArray()
        << QStringList{"Bluetooth", "Copy"};
    // The phone tool alone offers nothing while it lists no phone.
    QTest::newRow("phone tool without reachable phones")
        << QStringList{"kdeconnect-cli"} << QByteArray() << QStringList{"Copy"};
    // Each line of the phone list is an id then a name, which may hold spaces and '&'; the title
    // is 'Send to ' followed by the name.
    QTest::newRow("everything, two phones")
        << QStringList{"xdg-email", "kdeconnect-cli", "bluetooth-sendto"}
        << QByteArray("a1b2 Pixel 7\nc3d4 Tab & Pen\n")
        << QStringList{"Email", "Send to Pixel 7", "Send to Tab & Pen", "Bluetooth", "Copy"};
}

void TestSharingServices::offeredServicesFollowTheInstalledTools()
{
    QFETCH(QStringList, tools);
    QFETCH(QByteArray, phones);
    QFETCH(QStringList, titles);
    FakeTools fakes;
    for (const QString &tool : tools)
        fakes.install(tool, tool == QLatin1String("kdeconnect-cli") ? phones : QByteArray());
    // The wait for the phone list happens only in rows that install the phone tool.
    const auto registry = readyRegistry(tools.contains(QStringLiteral("kdeconnect-cli")));
    const auto services = registry->sharingServicesForItems({colouredItem(Qt::red)});
    QCOMPARE(titlesOf(services), titles);
    for (const auto &service : services)
        QVERIFY2(!service->title().isEmpty(), "a service without a title");
    // No items means no services at all, not even Copy.
    QVERIFY(registry->sharingServicesForItems({}).empty());

    // A tool removed while the browser runs is no longer offered by the next menu.
    for (const QString &tool : tools)
        fakes.remove(tool);
    // Only Copy remains once the tools are gone, including the phones learned when the registry
    // was made.
    QCOMPARE(titlesOf(registry->sharingServicesForItems({colouredItem(Qt::red)})),
             QStringList{"Copy"});
}

// Email hands every readable item to one run of its tool as --attach and file pairs, named Photo
// 1.jpg, Photo 2.jpg in order, in a folder the registry owns.
void TestSharingServices::emailGetsEveryReadableImageAsAFile()
{
    FakeTools fakes;
    fakes.install(QStringLiteral("xdg-email"));
    auto registry = readyRegistry(false);
    const auto services = registry->sharingServicesForItems({colouredItem(Qt::red)});
    SharingService *email = serviceTitled(services, QStringLiteral("Email"));
    QVERIFY(email);
    RecordingDelegate delegate;
    email->setDelegate(&delegate);

    // The middle item cannot be read: it is left out, the others keep their order.
    email->performWithItems({colouredItem(Qt::red), SharingItem(), colouredItem(Qt::green)});
    // Waits for either callback; a failure would show in errors on the next line.
    QTRY_VERIFY(delegate.answered());
    QCOMPARE(delegate.errors, QStringList());
    const QList<QStringList> runs = fakes.runsOf(QStringLiteral("xdg-email"));
    QCOMPARE(runs.size(), 1);
    const QStringList arguments = runs.first();
    // Two attachments make four arguments; the unreadable item leaves no gap, so the green image
    // is Photo 2.
    QCOMPARE(arguments.size(), 4);
    QCOMPARE(arguments[0], QStringLiteral("--attach"));
    QCOMPARE(arguments[2], QStringLiteral("--attach"));
    QCOMPARE(QFileInfo(arguments[1]).fileName(), QStringLiteral("Photo 1.jpg"));
    QCOMPARE(QFileInfo(arguments[3]).fileName(), QStringLiteral("Photo 2.jpg"));
    // What the tool was handed are the images themselves.
    const QImage first(QDir(fakes.copies()).filePath(QStringLiteral("Photo 1.jpg")));
    const QImage second(QDir(fakes.copies()).filePath(QStringLiteral("Photo 2.jpg")));
    QVERIFY(sameColour(first.pixelColor(20, 15), Qt::red));
    QVERIFY(sameColour(second.pixelColor(20, 15), Qt::green));
    // The mail program may read them later: they stay, private to the user, until the registry
    // goes.
    const QString folder = QFileInfo(arguments[1]).path();
    QVERIFY(QFileInfo::exists(arguments[1]));
    // The folder has no read or search bit for group or others.
    QCOMPARE(QFileInfo(folder).permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
             QFile::Permissions());
    // Destroying the registry removes the folder and its files.
    registry.reset();
    QVERIFY(!QFileInfo::exists(folder));
}

// The phone service runs its tool once per photo with --device, the id, --share and the file; runs
// without --share, such as the phone list query, are skipped below.
void TestSharingServices::phoneGetsEachPhotoOnItsOwnRun()
{
    FakeTools fakes;
    fakes.install(QStringLiteral("kdeconnect-cli"), "dev-42 My Phone\n");
    const auto registry = readyRegistry(true);
    const auto services =
        registry->sharingServicesForItems({colouredItem(Qt::red), colouredItem(Qt::blue)});
    SharingService *phone = serviceTitled(services, QStringLiteral("Send to My Phone"));
    QVERIFY(phone);
    RecordingDelegate delegate;
    phone->setDelegate(&delegate);
    phone->performWithItems({colouredItem(Qt::red), colouredItem(Qt::blue)});
    QTRY_VERIFY(delegate.answered());
    // One success callback covers both items, not one per run.
    QCOMPARE(delegate.shared, QList<qsizetype>{2});

    QStringList shared;
    for (const QStringList &run : fakes.runsOf(QStringLiteral("kdeconnect-cli"))) {
        if (!run.contains(QStringLiteral("--share")))
            continue;
        QCOMPARE(run.size(), 4);
        QCOMPARE(run.mid(0, 3), (QStringList{"--device", "dev-42", "--share"}));
        shared << QFileInfo(run[3]).fileName();
    }
    // Sorting makes the check independent of the order the runs were recorded in.
    shared.sort();
    QCOMPARE(shared, (QStringList{"Photo 1.jpg", "Photo 2.jpg"}));
}

void TestSharingServices::failedToolRemovesItsFilesAndSaysWhy()
{
    FakeTools fakes;
    // The bluetooth tool is installed so that it exits with code 3.
    fakes.install(QStringLiteral("bluetooth-sendto"), {}, 3);
    const auto registry = readyRegistry(false);
    const auto services = registry->sharingServicesForItems({colouredItem(Qt::red)});
    SharingService *bluetooth = serviceTitled(services, QStringLiteral("Bluetooth"));
    QVERIFY(bluetooth);
    RecordingDelegate delegate;
    bluetooth->setDelegate(&delegate);
    bluetooth->performWithItems({colouredItem(Qt::red)});
    QTRY_VERIFY(delegate.answered());
    QCOMPARE(delegate.shared, QList<qsizetype>());
    QCOMPARE(delegate.errors.size(), 1);
    // The error text must name the exit code; the message is printed when it does not.
    QVERIFY2(delegate.errors.first().contains(QStringLiteral("exit code 3")),
             qPrintable(delegate.errors.first()));
    const QList<QStringList> runs = fakes.runsOf(QStringLiteral("bluetooth-sendto"));
    QCOMPARE(runs.size(), 1);
    // The first argument of the single run is the file handed over, and it is gone after the
    // failure.
    QVERIFY(!QFileInfo::exists(runs.first().first()));
    // No staging folder is left either.
    QCOMPARE(registry->stagingArea().folders(), QStringList());

    // Nothing readable to hand over: the tool is not run at all.
    RecordingDelegate unreadable;
    bluetooth->setDelegate(&unreadable);
    // An unreadable item fails at once: errors has its entry without waiting, and the tool's run
    // count stays at 1.
    bluetooth->performWithItems({SharingItem()});
    QCOMPARE(unreadable.errors.size(), 1);
    QCOMPARE(fakes.runsOf(QStringLiteral("bluetooth-sendto")).size(), 1);
}

// Copy needs no tool. The clipboard gets the first item's image; with one item it carries no file
// URLs, with several it also carries one local file per item, in order.
void TestSharingServices::clipboardHoldsTheImageAndEveryPhotoAsAFile()
{
    FakeTools fakes;
    const auto registry = readyRegistry(false);
    const auto services = registry->sharingServicesForItems({colouredItem(Qt::red)});
    SharingService *copy = serviceTitled(services, QStringLiteral("Copy"));
    QVERIFY(copy);
    RecordingDelegate delegate;
    copy->setDelegate(&delegate);

    copy->performWithItems({colouredItem(Qt::red)});
    // Copy answers before performWithItems returns, so nothing is awaited here.
    QCOMPARE(delegate.shared, QList<qsizetype>{1});
    const QMimeData *one = QGuiApplication::clipboard()->mimeData();
    QVERIFY(one && one->hasImage());
    QVERIFY(sameColour(qvariant_cast<QImage>(one->imageData()).pixelColor(1, 1), Qt::red));
    QVERIFY(!one->hasUrls());

    copy->performWithItems({colouredItem(Qt::green), colouredItem(Qt::blue)});
    const QMimeData *two = QGuiApplication::clipboard()->mimeData();
    QVERIFY(two && two->hasImage());
    QVERIFY(sameColour(qvariant_cast<QImage>(two->imageData()).pixelColor(1, 1), Qt::green));
    // Two URLs for two items; the second file holds the blue image.
    QCOMPARE(two->urls().size(), 2);
    QVERIFY(sameColour(QImage(two->urls().at(1).toLocalFile()).pixelColor(1, 1), Qt::blue));
}

void TestSharingServices::phoneListParsing_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("phones"); // "id|name"

    QTest::newRow("nothing") << QByteArray() << QStringList();
    // Leading spaces are dropped; the first word is the id and the rest, inner spaces kept, is the
    // name.
    QTest::newRow("two, names with spaces") << QByteArray("abc Pixel 7 Pro\n  def   Tab\n")
                                            << QStringList{"abc|Pixel 7 Pro", "def|Tab"};
    // A line holding only an id, even with a trailing space, is not a phone.
    QTest::newRow("a line without a name is skipped") << QByteArray("abc \nxyz\n") << QStringList{};
    QTest::newRow("blank lines") << QByteArray("\n\nq1 Q\n\n") << QStringList{"q1|Q"};
}

void TestSharingServices::phoneListParsing()
{
    QFETCH(QByteArray, output);
    QFETCH(QStringList, phones);
    QStringList parsed;
    // parsePhones is static, so parsing is checked without running any tool.
    for (const auto &phone : SharingServiceRegistry::parsePhones(output))
        parsed << phone.id + QLatin1Char('|') + phone.name;
    QCOMPARE(parsed, phones);
}

QTEST_MAIN(TestSharingServices)
#include "tst_sharingservices.moc"
