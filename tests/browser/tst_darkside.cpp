/*
 * Tests QRVTheDarkSide against a FakeColorSchemeSource that the test drives by hand: setDark sets
 * the state that applicationIsOnTheDarkSide reports, and broadcast pushes a state to the handlers.
 * init builds a fresh source and service for each test. Handlers are registered per owner with
 * welcomeObject (dark) or outcastObject (light), or application-wide with the block variants. Each
 * test then broadcasts and compares m_log, the record of which handlers ran, with the expected
 * sequence.
 */
#include "FakeColorSchemeSource.h"

#include "browser/appearance/QRVTheDarkSide.h"

#include <QTest>

#include <memory>

using namespace browser;

class TestDarkSide : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stateFollowsTheSystem();
    void broadcastSequences_data();
    void broadcastSequences();
    void immediateRuns_data();
    void immediateRuns();
    void registeringAgainReplacesTheHandler();
    void destroyedOwnerIsNeverCalled();
    void ownerDestroyedDuringBroadcastIsSkipped();
    void handlersRunInRegistrationOrder();
    void applicationHandlersLastWithTheService();

private:
    // Handed to the service at construction, so setDark and broadcast on this pointer reach the
    // object under test.
    std::shared_ptr<FakeColorSchemeSource> m_source;
    std::unique_ptr<QRVTheDarkSide> m_darkSide;
    QStringList m_log;
};

void TestDarkSide::init()
{
    m_source = std::make_shared<FakeColorSchemeSource>();
    m_darkSide = std::make_unique<QRVTheDarkSide>(m_source);
    m_log.clear();
}

void TestDarkSide::cleanup()
{
    // The service is destroyed before the test drops its own reference to the source.
    m_darkSide.reset();
    m_source.reset();
}

void TestDarkSide::stateFollowsTheSystem()
{
    QVERIFY(QRVTheDarkSide::applicationReadyForTheDarkSide());
    // A fresh fake starts light, and the query follows setDark at once without any broadcast.
    QVERIFY(!m_darkSide->applicationIsOnTheDarkSide());
    m_source->setDark(true);
    QVERIFY(m_darkSide->applicationIsOnTheDarkSide());

    // Without any source at all the system counts as light.
    const QRVTheDarkSide unconnected(nullptr);
    QVERIFY(!unconnected.applicationIsOnTheDarkSide());
}

// Traced example for the third row: the start is light, so the first broadcast of true runs
// "dark", the second true runs nothing, and false runs "light". The last row shows that the state
// at registration is not counted as delivered: starting dark, the first broadcast of true still
// runs.
void TestDarkSide::broadcastSequences_data()
{
    QTest::addColumn<bool>("darkAtStart");
    QTest::addColumn<QList<bool>>("broadcasts");
    QTest::addColumn<QStringList>("runs");

    QTest::newRow("the first broadcast runs though nothing changed")
        << false << QList<bool>{false} << QStringList{QStringLiteral("light")};
    QTest::newRow("two broadcasts without a change run once")
        << false << QList<bool>{false, false} << QStringList{QStringLiteral("light")};
    QTest::newRow("to dark, again dark, then light")
        << false << QList<bool>{true, true, false}
        << QStringList{QStringLiteral("dark"), QStringLiteral("light")};
    QTest::newRow("alternating runs every time")
        << true << QList<bool>{true, false, true, false}
        << QStringList{QStringLiteral("dark"), QStringLiteral("light"), QStringLiteral("dark"),
                       QStringLiteral("light")};
}

void TestDarkSide::broadcastSequences()
{
    QFETCH(bool, darkAtStart);
    QFETCH(QList<bool>, broadcasts);
    QFETCH(QStringList, runs);

    m_source->setDark(darkAtStart);
    QObject window;
    // false means do not run now. Both handlers share one owner, one for each state, so nothing is
    // logged until a broadcast.
    m_darkSide->welcomeObject(
        &window, [this] { m_log.append(QStringLiteral("dark")); }, false);
    m_darkSide->outcastObject(
        &window, [this] { m_log.append(QStringLiteral("light")); }, false);
    QVERIFY(m_log.isEmpty());

    for (const bool dark : broadcasts)
        m_source->broadcast(dark);
    QCOMPARE(m_log, runs);
}

// A handler runs at registration only if immediately is set and the system state matches the
// handler's state. The last row shows that without immediately, a matching state still runs
// nothing.
void TestDarkSide::immediateRuns_data()
{
    QTest::addColumn<bool>("systemDark");
    QTest::addColumn<bool>("welcome"); // true: handler for dark, false: for light
    QTest::addColumn<bool>("immediately");
    QTest::addColumn<bool>("runsNow");

    QTest::newRow("dark handler, dark system, immediately") << true << true << true << true;
    QTest::newRow("dark handler, light system, immediately: stored only")
        << false << true << true << false;
    QTest::newRow("light handler, light system, immediately") << false << false << true << true;
    QTest::newRow("light handler, dark system, immediately: stored only")
        << true << false << true << false;
    QTest::newRow("dark handler, dark system, later") << true << true << false << false;
}

void TestDarkSide::immediateRuns()
{
    QFETCH(bool, systemDark);
    QFETCH(bool, welcome);
    QFETCH(bool, immediately);
    QFETCH(bool, runsNow);

    m_source->setDark(systemDark);
    QObject owner;
    int runs = 0;
    const auto handler = [&runs] { ++runs; };
    if (welcome)
        m_darkSide->welcomeObject(&owner, handler, immediately);
    else
        m_darkSide->outcastObject(&owner, handler, immediately);
    // For example, a dark handler on a light system with immediately set gives 0 here, and the
    // direct broadcast below then raises it to 1.
    QCOMPARE(runs, runsNow ? 1 : 0);

    // Stored either way: a broadcast of the handler's state runs it.
    m_darkSide->_broadcastDarkMode(welcome);
    QCOMPARE(runs, runsNow ? 2 : 1);
}

void TestDarkSide::registeringAgainReplacesTheHandler()
{
    QObject owner;
    m_darkSide->welcomeObject(
        &owner, [this] { m_log.append(QStringLiteral("old")); }, false);
    m_darkSide->welcomeObject(
        &owner, [this] { m_log.append(QStringLiteral("new")); }, false);
    // The second registration for the same owner and state replaces the first rather than adding a
    // second entry.
    QCOMPARE(m_darkSide->handlerCount(true), 1);
    m_source->broadcast(true);
    QCOMPARE(m_log, QStringList{QStringLiteral("new")});
}

void TestDarkSide::destroyedOwnerIsNeverCalled()
{
    auto owner = std::make_unique<QObject>();
    m_darkSide->welcomeObject(
        owner.get(), [this] { m_log.append(QStringLiteral("dark")); }, false);
    m_darkSide->outcastObject(
        owner.get(), [this] { m_log.append(QStringLiteral("light")); }, false);
    owner.reset();

    // The counts fall to zero as soon as the owner is destroyed, before any broadcast.
    QCOMPARE(m_darkSide->handlerCount(true), 0);
    QCOMPARE(m_darkSide->handlerCount(false), 0);
    m_source->broadcast(true);
    m_source->broadcast(false);
    QVERIFY(m_log.isEmpty());

    // A new owner, perhaps at the same address, starts without the old handlers.
    QObject successor;
    m_darkSide->welcomeObject(
        &successor, [this] { m_log.append(QStringLiteral("successor")); }, false);
    m_source->broadcast(true);
    QCOMPARE(m_log, QStringList{QStringLiteral("successor")});
}

void TestDarkSide::ownerDestroyedDuringBroadcastIsSkipped()
{
    QObject first;
    auto second = std::make_unique<QObject>();
    m_darkSide->welcomeObject(
        &first,
        [&] {
            // Destroying second inside first's handler, in the middle of the broadcast, must keep
            // second's stored handler from running afterwards.
            m_log.append(QStringLiteral("first"));
            second.reset();
        },
        false);
    m_darkSide->welcomeObject(
        second.get(), [this] { m_log.append(QStringLiteral("second")); }, false);
    m_source->broadcast(true);
    QCOMPARE(m_log, QStringList{QStringLiteral("first")});
}

void TestDarkSide::handlersRunInRegistrationOrder()
{
    // Declared a, b, c but registered b, c, a, so the expected order can only come from the
    // registration order.
    QObject a, b, c;
    m_darkSide->outcastObject(
        &b, [this] { m_log.append(QStringLiteral("b")); }, false);
    m_darkSide->outcastObject(
        &c, [this] { m_log.append(QStringLiteral("c")); }, false);
    m_darkSide->outcastObject(
        &a, [this] { m_log.append(QStringLiteral("a")); }, false);
    m_darkSide->_broadcastDarkMode(false);
    QCOMPARE(m_log, (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
}

void TestDarkSide::applicationHandlersLastWithTheService()
{
    m_source->setDark(true);
    m_darkSide->welcomeApplicationWithBlock([this] { m_log.append(QStringLiteral("app dark")); },
                                            true);
    m_darkSide->outcastApplicationWithBlock([this] { m_log.append(QStringLiteral("app light")); },
                                            true);
    // Only the dark block ran at registration, because the system is dark.
    QCOMPARE(m_log, QStringList{QStringLiteral("app dark")});
    // A second dark application block replaces the first: the later dark broadcast logs only "app
    // dark 2".
    m_darkSide->welcomeApplicationWithBlock([this] { m_log.append(QStringLiteral("app dark 2")); },
                                            false);
    m_source->broadcast(true);
    m_source->broadcast(false);
    QCOMPARE(m_log, (QStringList{QStringLiteral("app dark"), QStringLiteral("app dark 2"),
                                 QStringLiteral("app light")}));
}

// Runs the test with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestDarkSide)
#include "tst_darkside.moc"
