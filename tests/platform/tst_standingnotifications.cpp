// The file of standing notifications that the browser and the agent share.
#include "platform/StandingNotificationStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

using platform::StandingNotificationStore;
using Entry = StandingNotificationStore::Entry;

class TestStandingNotifications : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void sharedBetweenProcesses_data();
    void sharedBetweenProcesses();
    void entriesOfAnEndedServerAreDropped();
    void damagedFileCountsAsEmpty_data();
    void damagedFileCountsAsEmpty();
    void exactlyOneTakerGetsAClick();

private:
    QString path() const { return m_dir->filePath(QStringLiteral("standing.json")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStandingNotifications::sharedBetweenProcesses_data()
{
    QTest::addColumn<bool>("inFile");
    QTest::newRow("file") << true;
    QTest::newRow("memory only") << false;
}

// What one process puts, another one (here: another object on the same file) sees, replaces and
// takes; in memory only, one object does it all.
void TestStandingNotifications::sharedBetweenProcesses()
{
    QFETCH(bool, inFile);
    StandingNotificationStore agent(inFile ? path() : QString());
    StandingNotificationStore other(inFile ? path() : QString());
    StandingNotificationStore &browser = inFile ? other : agent;
    const QString server = QStringLiteral("bus1 :1.7");
    const Entry three{4, QStringLiteral(":1.20"), {{QStringLiteral("number"), 3}}};
    agent.put(server, three);
    browser.put(server, {5, QStringLiteral(":1.21"), {}});
    QCOMPARE(browser.entries(server).size(), 2);
    QCOMPARE(browser.entries(server).first(), three); // the user information survives the file

    // A later run takes notification 4's place with a new total.
    const Entry five{4, QStringLiteral(":1.30"), {{QStringLiteral("number"), 5}}};
    agent.put(server, five, 4);
    QCOMPARE(browser.entries(server).size(), 2);
    QCOMPARE(browser.take(server, 4), std::optional<Entry>(five));
    QCOMPARE(agent.take(server, 4), std::nullopt);
    // A replacement that got a new id from the server drops the replaced one.
    agent.put(server, {9, QStringLiteral(":1.30"), {}}, 5);
    QCOMPARE(browser.takeAll(server).size(), 1);
    QVERIFY(agent.entries(server).isEmpty());
}

void TestStandingNotifications::entriesOfAnEndedServerAreDropped()
{
    StandingNotificationStore store(path());
    store.put(QStringLiteral("bus1 :1.7"), {4, QStringLiteral(":1.20"), {}});
    // Another server runs now: id 4 may be someone else's notification there.
    const QString now = QStringLiteral("bus2 :1.3");
    QVERIFY(store.entries(now).isEmpty());
    QCOMPARE(store.take(now, 4), std::nullopt);
    QVERIFY(store.takeAll(now).isEmpty());
    QVERIFY(store.entries(QStringLiteral("bus1 :1.7")).isEmpty()); // gone for good
}

void TestStandingNotifications::damagedFileCountsAsEmpty_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("not JSON") << QByteArray("\x01\x02garbage");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("bad ids") << QByteArray(
        R"({"server":"s","notifications":[{"id":-1},{"id":"x"},{"id":99999999999},{}]})");
}

void TestStandingNotifications::damagedFileCountsAsEmpty()
{
    QFETCH(QByteArray, contents);
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    StandingNotificationStore store(path());
    QVERIFY(store.entries(QStringLiteral("s")).isEmpty());
    store.put(QStringLiteral("s"), {7, {}, {}});
    QCOMPARE(store.entries(QStringLiteral("s")).size(), 1);
}

// Every process of the program hears a click; the one that takes the entry answers it.
void TestStandingNotifications::exactlyOneTakerGetsAClick()
{
    const QString server = QStringLiteral("bus1 :1.7");
    for (uint id = 1; id <= 20; ++id)
        StandingNotificationStore(path()).put(server, {id, {}, {}});
    QList<uint> ids;
    for (uint id = 1; id <= 20; ++id)
        for (int taker = 0; taker < 4; ++taker)
            ids.append(id);
    const QList<bool> taken = QtConcurrent::blockingMapped(ids, [this, server](uint id) {
        return StandingNotificationStore(path()).take(server, id).has_value();
    });
    QCOMPARE(taken.count(true), 20);
    QVERIFY(StandingNotificationStore(path()).entries(server).isEmpty());
}

QTEST_GUILESS_MAIN(TestStandingNotifications)
#include "tst_standingnotifications.moc"
