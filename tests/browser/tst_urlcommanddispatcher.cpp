/*
 * Drives the URL command dispatcher against a recording target and a hand-advanced scheduler,
 * checking which target calls each URL produces and at what simulated time. init wires the three
 * objects so the target stamps every call with the scheduler's clock in milliseconds, and cleanup
 * tears them down in reverse order. Data rows cover the command grammar and number reading.
 * Further tests pin down when deferred steps run, what queued steps do once the dispatcher is
 * gone, a seeded random fuzz over grammar pieces, and one run on real event-loop timers.
 */
#include "ManualScheduler.h"
#include "RecordingUrlCommandTarget.h"

#include "browser/bus/TimerScheduler.h"
#include "browser/commands/UrlCommandDispatcher.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace browser;
using namespace std::chrono_literals;

class TestUrlCommandDispatcher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void obeysCommands_data();
    void obeysCommands();
    void followUpsRunAfterTheCurrentWork();
    void pendingStepsOfAGoneDispatcherDoNothing();
    void untrustedTextsNeverMisbehave();
    void runsOnTheEventLoopsTimers();

private:
    std::unique_ptr<ManualScheduler> m_scheduler;
    std::unique_ptr<RecordingUrlCommandTarget> m_target;
    std::unique_ptr<UrlCommandDispatcher> m_dispatcher;
};

void TestUrlCommandDispatcher::init()
{
    m_scheduler = std::make_unique<ManualScheduler>();
    // The clock lambda keeps a raw pointer to the scheduler, so the scheduler must outlive the
    // target.
    m_target = std::make_unique<RecordingUrlCommandTarget>(
        [scheduler = m_scheduler.get()] { return qint64(scheduler->now().count()); });
    // No Timing is passed here, so the 200 ms and 2000 ms delays expected in the rows below come
    // from the dispatcher's default timing.
    m_dispatcher = std::make_unique<UrlCommandDispatcher>(*m_target, *m_scheduler);
}

void TestUrlCommandDispatcher::cleanup()
{
    // The dispatcher holds references to the target and the scheduler, so it goes first; the
    // target's clock reads the scheduler, so the scheduler goes last.
    m_dispatcher.reset();
    m_target.reset();
    m_scheduler.reset();
}

void TestUrlCommandDispatcher::obeysCommands_data()
{
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QStringList>("calls"); // with the time in ms

    const QString select = QStringLiteral("glimmerfold://selectEntitiesWithIndexesInRange");
    const QString show = QStringLiteral("glimmerfold://showEntitiyWithFileName");
    const auto one = [](const QString &url) { return QStringList{url}; };

    // A bare bring-to-front URL gives two calls: one at once and a repeat 200 ms later.
    QTest::newRow("hand-over URL: forward twice, 0.2 s apart")
        << one("glimmerfold://bringToFront/")
        << QStringList{"bringToFront @0", "bringToFront @200"};
    QTest::newRow("bringToFront without arguments")
        << one("glimmerfold://bringToFront") << QStringList{"bringToFront @0", "bringToFront @200"};
    QTest::newRow("bringToFront ignores its arguments")
        << one("glimmerfold://bringToFront/1/2/3")
        << QStringList{"bringToFront @0", "bringToFront @200"};
    // The range command brings the window forward at once and applies the selection only after
    // 2000 ms.
    QTest::newRow("range: forward, then select 2 s later")
        << one(select + "/0/1") << QStringList{"bringToFront @0", "range 0 1 @2000"};
    // A range needs both numbers; with fewer, not even the bring-to-front happens, so the
    // arguments are checked before any call is made.
    QTest::newRow("range with one argument does nothing at all")
        << one(select + "/0") << QStringList{};
    QTest::newRow("range without arguments does nothing") << one(select) << QStringList{};
    // Unreadable numbers read as 0 instead of rejecting the command.
    QTest::newRow("range of non-numbers clears the selection")
        << one(select + "/x/y") << QStringList{"bringToFront @0", "range 0 0 @2000"};
    QTest::newRow("range of empty arguments clears the selection")
        << one(select + "//") << QStringList{"bringToFront @0", "range 0 0 @2000"};
    QTest::newRow("range ignores a third argument")
        << one(select + "/2/3/9") << QStringList{"bringToFront @0", "range 2 3 @2000"};
    // The expected 0 and 5 match the span from -5 to 5 with the part below zero dropped.
    QTest::newRow("range with a negative location")
        << one(select + "/-5/10") << QStringList{"bringToFront @0", "range 0 5 @2000"};
    QTest::newRow("range with a negative length")
        << one(select + "/3/-1") << QStringList{"bringToFront @0", "range 3 0 @2000"};
    QTest::newRow("range of length 2147483647 stays two numbers")
        << one(select + "/0/2147483647")
        << QStringList{"bringToFront @0", "range 0 2147483647 @2000"};
    // Each number is clamped to the int maximum 2147483647 instead of wrapping.
    QTest::newRow("range beyond 32 bits saturates")
        << one(select + "/99999999999/99999999999")
        << QStringList{"bringToFront @0", "range 2147483647 2147483647 @2000"};
    // Leading white space is skipped and digits are read up to the first non-digit, so " 4abc"
    // gives 4; percent-encoding is not decoded, so "%32" reads as 0.
    QTest::newRow("range numbers read by their leading digits")
        << one(select + "/ 4abc/%32") << QStringList{"bringToFront @0", "range 4 0 @2000"};
    // The selection is also stamped @0 but still runs as a later step;
    // followUpsRunAfterTheCurrentWork checks that order.
    QTest::newRow("show a file name: forward, then select it")
        << one(show + "/IMG_0001.JPG") << QStringList{"bringToFront @0", "select IMG_0001.JPG @0"};
    QTest::newRow("show with two arguments selects the first")
        << one(show + "/a.JPG/b.JPG") << QStringList{"bringToFront @0", "select a.JPG @0"};
    QTest::newRow("show keeps percent-encoding")
        << one(show + "/IMG%201.JPG") << QStringList{"bringToFront @0", "select IMG%201.JPG @0"};
    QTest::newRow("show with an empty argument")
        << one(show + "/") << QStringList{"bringToFront @0", "select  @0"};
    QTest::newRow("show without argument does nothing") << one(show) << QStringList{};
    QTest::newRow("reload does nothing") << one("glimmerfold://reload") << QStringList{};
    QTest::newRow("unknown command word") << one("glimmerfold://open/1") << QStringList{};
    QTest::newRow("command words are case-sensitive")
        << one("glimmerfold://BRINGTOFRONT/") << QStringList{};
    QTest::newRow("no \"://\"") << one("glimmerfold:bringToFront/") << QStringList{};
    QTest::newRow("empty command word") << one("glimmerfold://") << QStringList{};
    QTest::newRow("a command after a second \"://\" is not read")
        << one("glimmerfold://x://bringToFront") << QStringList{};
    // Both URLs are handled at time 0 and each schedules its own delays, so two immediate
    // bring-to-fronts come before the 200 ms repeat and the 2000 ms range.
    QTest::newRow("two commands keep their own times")
        << QStringList{"glimmerfold://bringToFront/", select + "/0/3"}
        << QStringList{"bringToFront @0", "bringToFront @0", "bringToFront @200",
                       "range 0 3 @2000"};
}

void TestUrlCommandDispatcher::obeysCommands()
{
    QFETCH(QStringList, urls);
    QFETCH(QStringList, calls);
    for (const QString &url : urls)
        m_dispatcher->handleURL(url);
    // Ten simulated seconds cover every delay above; a pendingCount of 0 then shows that no step
    // was left queued or rescheduled.
    m_scheduler->advance(10s);
    QCOMPARE(m_target->calls, calls);
    QCOMPARE(m_scheduler->pendingCount(), 0);
}

void TestUrlCommandDispatcher::followUpsRunAfterTheCurrentWork()
{
    // Even a zero-delay follow-up is only queued: right after handleURL only the bring-to-front
    // has happened, and runDue is needed to run the selection.
    m_dispatcher->handleURL(QStringLiteral("glimmerfold://showEntitiyWithFileName/a.JPG"));
    QCOMPARE(m_target->calls, QStringList{QStringLiteral("bringToFront @0")});
    m_scheduler->runDue();
    QCOMPARE(m_target->calls,
             (QStringList{QStringLiteral("bringToFront @0"), QStringLiteral("select a.JPG @0")}));

    m_target->calls.clear();
    m_dispatcher->handleURL(QStringLiteral("glimmerfold://selectEntitiesWithIndexesInRange/0/1"));
    // The boundary is exact: at 1999 ms the range is still pending, and the next millisecond runs
    // it.
    m_scheduler->advance(1999ms);
    QCOMPARE(m_target->calls, QStringList{QStringLiteral("bringToFront @0")});
    m_scheduler->advance(1ms);
    QCOMPARE(m_target->calls.size(), 2);
}

void TestUrlCommandDispatcher::pendingStepsOfAGoneDispatcherDoNothing()
{
    m_dispatcher->handleURL(QStringLiteral("glimmerfold://selectEntitiesWithIndexesInRange/0/1"));
    m_dispatcher->handleURL(QStringLiteral("glimmerfold://bringToFront/"));
    m_dispatcher->handleURL(QStringLiteral("glimmerfold://showEntitiyWithFileName/a.JPG"));
    // Steps queued by the destroyed dispatcher must do nothing when the scheduler reaches them,
    // leaving only the three immediate bring-to-fronts.
    m_dispatcher.reset();
    m_scheduler->advance(10s);
    QCOMPARE(m_target->calls, QStringList(3, QStringLiteral("bringToFront @0")));
}

void TestUrlCommandDispatcher::untrustedTextsNeverMisbehave()
{
    // Texts assembled from the pieces that matter to the grammar and to number reading, in a
    // fixed pseudo-random order, so a failure repeats.
    const QStringList pieces{"glimmerfold",
                             "://",
                             "/",
                             "bringToFront",
                             "selectEntitiesWithIndexesInRange",
                             "showEntitiyWithFileName",
                             "reload",
                             "0",
                             "1",
                             "-",
                             "+",
                             "2147483648",
                             "99999999999999999999",
                             "%",
                             "%2F",
                             " ",
                             "\t",
                             QString(QChar(0)),
                             QString(QChar(0x00e9)),
                             QString(QChar(0xD800)),
                             "x",
                             ".."};
    // A fixed seed makes the 3000 generated texts the same on every run, so a failing text can be
    // reproduced.
    QRandomGenerator random(20240613);
    // Each recorded call must take one of the three forms with a stamp, and range numbers must be
    // plain digit runs, so no negative value reaches the target; DotMatchesEverything lets a
    // selected name hold any character.
    const QRegularExpression expected(
        QStringLiteral("^(bringToFront|select .*|range (\\d+) (\\d+)) @\\d+$"),
        QRegularExpression::DotMatchesEverythingOption);
    for (int round = 0; round < 3000; ++round) {
        QString url;
        // The upper bound of bounded is exclusive, so each text joins 1 to 11 pieces.
        const int count = random.bounded(1, 12);
        for (int i = 0; i < count; ++i)
            url += pieces.at(random.bounded(int(pieces.size())));
        m_dispatcher->handleURL(url);
    }
    m_scheduler->advance(10s);
    QCOMPARE(m_scheduler->pendingCount(), 0);
    // A non-empty record shows that some generated texts formed valid commands, so the pattern
    // check below is not vacuous.
    QVERIFY(!m_target->calls.isEmpty());
    for (const QString &call : std::as_const(m_target->calls)) {
        const QRegularExpressionMatch match = expected.match(call);
        QVERIFY2(match.hasMatch(), qPrintable(call));
    }
}

void TestUrlCommandDispatcher::runsOnTheEventLoopsTimers()
{
    RecordingUrlCommandTarget target;
    // Shortened delays let the real TimerScheduler run every step within QTRY_COMPARE's wait.
    UrlCommandDispatcher dispatcher(target, TimerScheduler::shared(),
                                    UrlCommandDispatcher::Timing{5ms, 10ms});
    dispatcher.handleURL(QStringLiteral("glimmerfold://selectEntitiesWithIndexesInRange/1/2"));
    dispatcher.handleURL(QStringLiteral("glimmerfold://showEntitiyWithFileName/a.JPG"));
    // One bring-to-front per URL happens synchronously, before the event loop runs.
    QCOMPARE(target.calls.size(), 2);
    // This target has no clock, so calls carry no stamp; QTRY_COMPARE spins the event loop until
    // the list matches or it times out, and the range lands after the show URL's selection.
    QTRY_COMPARE(target.calls,
                 (QStringList{"bringToFront", "bringToFront", "select a.JPG", "range 1 2"}));
}

QTEST_GUILESS_MAIN(TestUrlCommandDispatcher)
#include "tst_urlcommanddispatcher.moc"
