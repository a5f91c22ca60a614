#include "common/PhotoFactory.h"
#include "common/RecordingNotificationServer.h"

#include "agent/GFUserNotificationHandler.h"
#include "platform/FreedesktopNotificationCenter.h"
#include "platform/StandingNotificationStore.h"
#include "platform/UrlCommandSender.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace agent;

namespace {

class RecordingSender : public platform::UrlCommandSender
{
public:
    explicit RecordingSender(QStringList *opened)
        : m_opened(opened)
    {}
    void send(const QString &url) override
    {
        m_opened->append(url);
        emit finished(true);
    }
    bool isSending() const override { return false; }

private:
    QStringList *m_opened;
};

// A handler as a process of the program has it: a bus connection of its own and the standing
// notifications in `standingFile` (in memory when empty). Each case starts a notification server
// of its own, so a connection shared between cases could still be on its way through an earlier
// server's change of owner when a click comes and drop the click as a stale server's.
struct Handler
{
    explicit Handler(const QString &name = nextConnectionName(),
                     const QString &standingFile = QString())
        : connectionName(name)
        , handler(std::make_unique<platform::FreedesktopNotificationCenter>(
                      QDBusConnection::connectToBus(QDBusConnection::SessionBus, name),
                      std::make_unique<platform::StandingNotificationStore>(standingFile)),
                  std::make_unique<RecordingSender>(&opened))
    {}
    ~Handler() { QDBusConnection::disconnectFromBus(connectionName); }
    Handler(const Handler &) = delete;
    Handler &operator=(const Handler &) = delete;

    static QString nextConnectionName()
    {
        static int serial = 0;
        return QStringLiteral("handler-%1").arg(++serial);
    }

    const QString connectionName;
    QStringList opened;
    GFUserNotificationHandler handler;
};

} // namespace

class TestNotificationHandler : public QObject
{
    Q_OBJECT

private slots:
    void previewKeepsThePhotosShape_data();
    void previewKeepsThePhotosShape();
    void titles_data();
    void titles();
    void notificationCarriesCountPreviewAndDesktopEntry();
    void clickOpensRangeAndRemovesAll();
    void commands_data();
    void commands();
    void noServerMeansNothingPosted();
    void processesShareTheStandingNotifications();
};

void TestNotificationHandler::titles_data()
{
    QTest::addColumn<quint64>("count");
    QTest::addColumn<QString>("title");
    QTest::newRow("one") << quint64(1) << "1 new photo";
    QTest::newRow("two") << quint64(2) << "2 new photos";
    QTest::newRow("many") << quint64(1234) << "1234 new photos";
}

void TestNotificationHandler::titles()
{
    QFETCH(quint64, count);
    QFETCH(QString, title);
    RecordingNotificationServer server;
    QVERIFY(server.isRegistered());
    Handler h;
    h.handler.postUserNotificationForNumberOfNewEntities(count, QImage());
    QTRY_COMPARE(server.notifications().size(), 1);
    QCOMPARE(server.notifications().first().summary, title);
    QCOMPARE(server.notifications().first().body,
             QStringLiteral("Click to see the new photos in Glimmerfold."));
}

void TestNotificationHandler::notificationCarriesCountPreviewAndDesktopEntry()
{
    RecordingNotificationServer server;
    Handler h;
    QImage preview(4000, 3000, QImage::Format_RGB32);
    preview.fill(Qt::red);
    h.handler.postUserNotificationForNumberOfNewEntities(5, preview);
    h.handler.postUserNotificationForNumberOfNewEntities(0, preview); // nothing for no photos
    QTRY_COMPARE(server.notifications().size(), 1);
    const auto n = server.notifications().first();
    QCOMPARE(n.hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("me.tessaly.glimmerfold"));
    QCOMPARE(n.image.size(), QSize(256, 192)); // scaled down to a notification's size
    QCOMPARE(n.image.pixelColor(10, 10), QColor(Qt::red));
    QVERIFY(n.actions.contains(QStringLiteral("default")));
    QVERIFY(n.actions.contains(QStringLiteral("Show")));
}

void TestNotificationHandler::clickOpensRangeAndRemovesAll()
{
    RecordingNotificationServer server;
    Handler h;
    h.handler.postUserNotificationForNumberOfNewEntities(2, QImage());
    h.handler.postUserNotificationForNumberOfNewEntities(5, QImage());
    QTRY_COMPARE(server.notifications().size(), 2);
    server.click(server.notifications().last().id);
    QTRY_COMPARE(h.opened,
                 QStringList{QStringLiteral("glimmerfold://selectEntitiesWithIndexesInRange/0/5")});
    QTRY_COMPARE(server.closed().size(),
                 2);   // every notification of the program, not only the clicked one
    server.click(999); // somebody else's notification
    QTest::qWait(100);
    QCOMPARE(h.opened.size(), 1);
}

void TestNotificationHandler::commands_data()
{
    QTest::addColumn<QVariantMap>("userInfo");
    QTest::addColumn<QString>("url");
    QTest::newRow("five new") << QVariantMap{{QStringLiteral("number"), 5}}
                              << "glimmerfold://selectEntitiesWithIndexesInRange/0/5";
    QTest::newRow("no user information") << QVariantMap{} << "glimmerfold://bringToFront";
    QTest::newRow("number beyond 32 bits")
        << QVariantMap{{QStringLiteral("number"), quint64(1) << 32 | 7}}
        << "glimmerfold://selectEntitiesWithIndexesInRange/0/7";
}

void TestNotificationHandler::commands()
{
    QFETCH(QVariantMap, userInfo);
    QFETCH(QString, url);
    QCOMPARE(GFUserNotificationHandler::commandForUserInfo(userInfo), url);
}

void TestNotificationHandler::noServerMeansNothingPosted()
{
    Handler h; // no server registered on this bus now
    h.handler.postUserNotificationForNumberOfNewEntities(3, QImage());
    h.handler.handleUserNotification({});
    QCOMPARE(h.opened, QStringList{QStringLiteral("glimmerfold://bringToFront")});
}

// The browser and the agent each hear every click; exactly one of them answers it. A process
// that ended leaves its notification to the next one, which takes it over in place.
void TestNotificationHandler::processesShareTheStandingNotifications()
{
    RecordingNotificationServer server;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("standing.json"));
    Handler browser(QStringLiteral("browser"), file);
    uint left = 0;
    QString endedConnection;
    {
        Handler ended(QStringLiteral("ended"), file);
        ended.handler.postUserNotificationForNumberOfNewEntities(2, QImage());
        left = ended.handler.standingNotification();
        QVERIFY(left != 0);
        endedConnection = QDBusConnection(QStringLiteral("ended")).baseService();
    }
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(endedConnection));

    Handler agent(QStringLiteral("agent"), file);
    agent.handler.postUserNotificationForNumberOfNewEntities(3, QImage());
    QCOMPARE(server.notifications().last().replacesId, left);
    QCOMPARE(server.standing().size(), 1);
    QCOMPARE(agent.handler.standingNotification(), left);

    server.click(left);
    QTRY_COMPARE(browser.opened + agent.opened,
                 QStringList{QStringLiteral("glimmerfold://selectEntitiesWithIndexesInRange/0/3")});
    QTest::qWait(100); // a second answer would be on its way
    QCOMPARE(browser.opened.size() + agent.opened.size(), 1);
    QCOMPARE(agent.handler.standingNotification(), 0u);
}

void TestNotificationHandler::previewKeepsThePhotosShape_data()
{
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<std::optional<QSize>>("embedded");
    QTest::addColumn<QSize>("preview");
    QTest::newRow("wide photo") << QSize(640, 320) << std::optional<QSize>() << QSize(256, 128);
    QTest::newRow("tall photo") << QSize(300, 600) << std::optional<QSize>() << QSize(128, 256);
    // A camera's 160 x 120 thumbnail is too small for the notification: the photo is decoded.
    QTest::newRow("embedded preview too small")
        << QSize(800, 600) << std::optional(QSize(160, 120)) << QSize(256, 192);
    QTest::newRow("embedded preview large enough")
        << QSize(1600, 1200) << std::optional(QSize(320, 240)) << QSize(256, 192);
}

void TestNotificationHandler::previewKeepsThePhotosShape()
{
    QFETCH(QSize, photo);
    QFETCH(std::optional<QSize>, embedded);
    QFETCH(QSize, preview);
    QTemporaryDir dir;
    PhotoFactory::Exif exif;
    if (embedded)
        exif.thumbnail = PhotoFactory::jpegBytes(*embedded, {}, Qt::red);
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    QVERIFY(PhotoFactory::writeJpeg(path, photo, exif, Qt::blue));
    const QImage image = agent::GFUserNotificationHandler::previewForPhoto(path);
    QCOMPARE(image.size(), preview);
    // The embedded preview (red) is used only when it is large enough.
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    QCOMPARE(centre.red() > centre.blue(), embedded && embedded->width() >= preview.width());
}

QTEST_GUILESS_MAIN(TestNotificationHandler)
#include "tst_notificationhandler.moc"
