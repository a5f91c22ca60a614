/*
 * Tests the single-instance rule at four levels: the mapping from program arguments to the URL
 * handed over, the retry logic of SingleInstance::enforce driven by a scripted channel, the D-Bus
 * channel's ownership of the bus name, and real processes of the built program racing on the
 * session bus. init checks that no connection owns the name. cleanup terminates every process
 * still running and waits until the name is free again, so no test passes its ownership on to the
 * next. Tests that start the program share m_config, a throwaway config home given to each
 * process, and keep their processes in m_programs so cleanup can reach them.
 */
#include "ScriptedInstanceChannel.h"

#include "browser/commands/SingleInstance.h"
#include "platform/DBusInstanceChannel.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using browser::SingleInstance;
using Claim = platform::InstanceChannel::Claim;
using Outcome = SingleInstance::Outcome;

// Registering Claim and Outcome with the meta-type system lets them sit in QTest data columns and
// come back through QFETCH.
Q_DECLARE_METATYPE(Claim)
Q_DECLARE_METATYPE(Outcome)

namespace {

QString serviceName()
{
    // Bus name whose ownership the tests check after claims, hand-overs and program starts.
    return QStringLiteral("me.tessaly.glimmerfold");
}

bool nameIsOwned()
{
    // A synchronous query to the bus daemon; value() gives the bool carried by the reply.
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(serviceName()).value();
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void handOverUrlIsTheArgument_data();
    void handOverUrlIsTheArgument();
    void ruleFollowsTheChannel_data();
    void ruleFollowsTheChannel();
    void onlyOneConnectionOwnsTheName();
    void handOverWithoutARunningInstanceFails();
    void secondProgramHandsItsUrlToTheFirst_data();
    void secondProgramHandsItsUrlToTheFirst();
    void secondProgramReachesARunningProgram();
    void programsStartedTogetherLeaveOneRunning();

private:
    std::unique_ptr<QProcess> startProgram(const QStringList &arguments);

    // Made fresh in init and passed to started programs as XDG_CONFIG_HOME, so their settings land
    // in a folder that is deleted with the test.
    std::unique_ptr<QTemporaryDir> m_config;
    // Every process a test starts, held until cleanup so survivors are terminated even when a
    // check fails halfway through.
    std::vector<std::unique_ptr<QProcess>> m_programs;
};

void TestSingleInstance::initTestCase()
{
    // Every test needs the session bus, so this fails once with a hint instead of failing in each
    // test.
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
}

void TestSingleInstance::init()
{
    // The real program registers itself with the desktop: only ever in a home of the test's own.
    if (qEnvironmentVariableIsSet("GLIMMERFOLD_NO_PRIVATE_HOME") &&
        QByteArray(QTest::currentTestFunction()).toLower().contains("program"))
        QSKIP("starts the browser program, which needs a private home folder");
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    // Started from the build tree, the program would first offer to move itself.
    QSettings(m_config->filePath(QStringLiteral("me.tessaly.glimmerfold.conf")),
              QSettings::IniFormat)
        .setValue(QStringLiteral("moveToApplicationsFolderAlertSuppress"), true);
    // A leftover owner would answer every claim with AlreadyRunning and invalidate the tests that
    // expect a first instance.
    QVERIFY(!nameIsOwned());
}

void TestSingleInstance::cleanup()
{
    for (const std::unique_ptr<QProcess> &program : m_programs) {
        if (program->state() != QProcess::NotRunning) {
            // terminate asks the process to end, and waitForFinished blocks until it does or the
            // default timeout passes.
            program->terminate();
            program->waitForFinished();
        }
    }
    m_programs.clear();
    // Polled, because the bus frees the name only after it notices that the owning process has
    // gone.
    QTRY_VERIFY(!nameIsOwned());
}

std::unique_ptr<QProcess> TestSingleInstance::startProgram(const QStringList &arguments)
{
    auto program = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config->path());
    // Offscreen platform, so the program runs without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program->setProcessEnvironment(environment);
    // GLIMMERFOLD_PROGRAM is a build-time macro holding the program's path. The start is not
    // waited for, so callers poll the process state or the bus.
    program->start(QStringLiteral(GLIMMERFOLD_PROGRAM), arguments);
    return program;
}

void TestSingleInstance::handOverUrlIsTheArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("url");
    // The list includes the program name as its first entry, so the URL comes from the second
    // entry. An empty second entry counts as no URL, and any entries after the second are ignored.
    QTest::newRow("no argument: bring the window forward")
        << QStringList{"Glimmerfold"} << "glimmerfold://bringToFront/";
    QTest::newRow("empty argument: bring the window forward")
        << QStringList{"Glimmerfold", ""} << "glimmerfold://bringToFront/";
    QTest::newRow("the scheme handler's URL")
        << QStringList{"Glimmerfold", "glimmerfold://selectEntitiesWithIndexesInRange/0/2"}
        << "glimmerfold://selectEntitiesWithIndexesInRange/0/2";
    QTest::newRow("further arguments are not handed over")
        << QStringList{"Glimmerfold", "glimmerfold://reload", "extra"} << "glimmerfold://reload";
}

void TestSingleInstance::handOverUrlIsTheArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, url);
    QCOMPARE(SingleInstance::handOverUrl(arguments), url);
}

void TestSingleInstance::ruleFollowsTheChannel_data()
{
    // claims and handOvers are the scripted answers the channel gives in order; the last two
    // columns are how many claims and hand-overs enforce is expected to make.
    QTest::addColumn<QList<Claim>>("claims");
    QTest::addColumn<QList<bool>>("handOvers");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("claimsMade");
    QTest::addColumn<int>("handOversMade");

    QTest::newRow("first instance")
        << QList<Claim>{Claim::FirstInstance} << QList<bool>{} << Outcome::FirstInstance << 1 << 0;
    QTest::newRow("no bus: runs on its own")
        << QList<Claim>{Claim::Unavailable} << QList<bool>{} << Outcome::FirstInstance << 1 << 0;
    QTest::newRow("another one runs: hand over")
        << QList<Claim>{Claim::AlreadyRunning} << QList<bool>{true} << Outcome::HandedOver << 1
        << 1;
    // Claim answers AlreadyRunning, the hand-over fails, and the second claim answers
    // FirstInstance, giving two claims and one hand-over.
    QTest::newRow("the running one ends meanwhile: take its place")
        << QList<Claim>{Claim::AlreadyRunning, Claim::FirstInstance} << QList<bool>{false}
        << Outcome::FirstInstance << 2 << 1;
    // Three rounds of a claim followed by a failed hand-over end in Failed. The fourth scripted
    // answer, FirstInstance, is never used, which shows that enforce stops after three attempts
    // and does not claim a fourth time.
    QTest::newRow("never reachable: give up after three attempts")
        << QList<Claim>{Claim::AlreadyRunning, Claim::AlreadyRunning, Claim::AlreadyRunning,
                        Claim::FirstInstance}
        << QList<bool>{false, false, false} << Outcome::Failed << 3 << 3;
}

void TestSingleInstance::ruleFollowsTheChannel()
{
    QFETCH(QList<Claim>, claims);
    QFETCH(QList<bool>, handOvers);
    QFETCH(Outcome, outcome);
    QFETCH(int, claimsMade);
    QFETCH(int, handOversMade);

    ScriptedInstanceChannel channel;
    channel.claimAnswers = claims;
    channel.handOverAnswers = handOvers;
    const QString url = QStringLiteral("glimmerfold://bringToFront/");
    QCOMPARE(SingleInstance::enforce(channel, url), outcome);
    QCOMPARE(channel.claims, claimsMade);
    // QStringList(n, url) holds n copies of url, so every hand-over must carry the same URL.
    QCOMPARE(channel.handedOver, QStringList(handOversMade, url));
}

void TestSingleInstance::onlyOneConnectionOwnsTheName()
{
    // A second, separately named connection to the same bus plays the part of another process
    // competing for the name.
    QDBusConnection other =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    {
        platform::DBusInstanceChannel first(QDBusConnection::sessionBus());
        platform::DBusInstanceChannel second(other);
        QCOMPARE(first.claim(), Claim::FirstInstance);
        QCOMPARE(second.claim(), Claim::AlreadyRunning);
        QCOMPARE(first.claim(), Claim::FirstInstance); // claiming again changes nothing
        QVERIFY(nameIsOwned());
    }
    // Destroying the running instance's channel frees the name for the next one.
    QTRY_VERIFY(!nameIsOwned());
    platform::DBusInstanceChannel next(other);
    QCOMPARE(next.claim(), Claim::FirstInstance);
    // Closes the extra connection so it does not outlive this test.
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

void TestSingleInstance::handOverWithoutARunningInstanceFails()
{
    platform::DBusInstanceChannel channel(QDBusConnection::sessionBus());
    // init has verified that nobody owns the name, so there is no receiver and the hand-over
    // reports failure.
    QVERIFY(!channel.handOver(QStringLiteral("glimmerfold://bringToFront/")));
}

void TestSingleInstance::secondProgramHandsItsUrlToTheFirst_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("received");
    QTest::newRow("without a URL: bring the window forward")
        << QStringList{} << "glimmerfold://bringToFront/";
    // The percent escape is expected back unchanged, so the URL must travel without being decoded.
    QTest::newRow("with the scheme handler's URL")
        << QStringList{"glimmerfold://showEntitiyWithFileName/IMG%201.JPG"}
        << "glimmerfold://showEntitiyWithFileName/IMG%201.JPG";
}

void TestSingleInstance::secondProgramHandsItsUrlToTheFirst()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, received);

    // This test is the running instance; the program started now is the second.
    platform::DBusInstanceChannel running(QDBusConnection::sessionBus());
    QCOMPARE(running.claim(), Claim::FirstInstance);
    // Records each URL that reaches the test through the channel it owns.
    QSignalSpy urls(&running, &platform::InstanceChannel::urlReceived);

    m_programs.push_back(startProgram(arguments));
    QProcess &second = *m_programs.back();
    // Twenty seconds covers the program's start-up and its hand-over.
    QVERIFY(urls.wait(20000));
    QCOMPARE(urls.size(), 1);
    QCOMPARE(urls.at(0).at(0).toString(), received);
    // Having handed over, the second program must end by itself, normally and with exit code 0.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
}

void TestSingleInstance::secondProgramReachesARunningProgram()
{
    m_programs.push_back(startProgram({}));
    QProcess &first = *m_programs.back();
    // The first program counts as running once it owns the name; only then is the second started.
    QTRY_VERIFY_WITH_TIMEOUT(nameIsOwned(), 20000);

    m_programs.push_back(
        startProgram({QStringLiteral("glimmerfold://selectEntitiesWithIndexesInRange/0/1")}));
    QProcess &second = *m_programs.back();
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
    QCOMPARE(second.exitCode(), 0);

    // The first obeys: forward at once, the selection two seconds later, and it keeps running.
    QByteArray output;
    // Each read empties the process's buffer, so the output is appended on every poll; otherwise
    // text read in earlier polls would be lost.
    QTRY_VERIFY_WITH_TIMEOUT(
        (output += first.readAllStandardError()).contains("selectEntitiesWithIndexSet 0 1"), 20000);
    QVERIFY(output.indexOf("bringToFront") < output.indexOf("selectEntitiesWithIndexSet 0 1"));
    QCOMPARE(first.state(), QProcess::Running);
}

void TestSingleInstance::programsStartedTogetherLeaveOneRunning()
{
    // Three processes started at once race for the name.
    for (int i = 0; i < 3; ++i)
        m_programs.push_back(startProgram({}));

    // Two of them hand over and end; one keeps running.
    const auto ended = [this] {
        int count = 0;
        for (const std::unique_ptr<QProcess> &program : m_programs)
            count += program->state() == QProcess::NotRunning ? 1 : 0;
        return count;
    };
    // Thirty seconds, because three start-ups and two hand-overs share this wait.
    QTRY_COMPARE_WITH_TIMEOUT(ended(), 2, 30000);
    for (const std::unique_ptr<QProcess> &program : m_programs) {
        if (program->state() == QProcess::NotRunning)
            QCOMPARE(program->exitCode(), 0);
    }
    // The survivor still holds the name.
    QVERIFY(nameIsOwned());
    // The survivor heard both hand-overs: each brings the window forward twice.
    QProcess *survivor = nullptr;
    for (const std::unique_ptr<QProcess> &program : m_programs) {
        if (program->state() == QProcess::Running)
            survivor = program.get();
    }
    QVERIFY(survivor);
    QByteArray output;
    // Accumulated for the same reason as in the previous test; the expected total is two
    // bringToFront lines per hand-over.
    QTRY_COMPARE_WITH_TIMEOUT((output += survivor->readAllStandardError()).count("bringToFront"),
                              qsizetype(4), 20000);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
