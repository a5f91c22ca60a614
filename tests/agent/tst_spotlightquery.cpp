/*
 * Tests TYSpotlightQuery, which runs an external search tool chosen through the static
 * setToolPath, splits the tool's standard output into lines and reports them once to a delegate
 * held by shared pointer. Each test writes a small shell script into a temporary folder to act as
 * the tool, starts a query, waits on the Collector's semaphore for the report, then joins the
 * query before reading the result. The cases cover argument order, failing tools, a tool stopped
 * at its time bound and queries with no delegate. The last test runs the real tool named by
 * APP_SEARCH_TOOL against desktop entries made for it.
 */
#include "agent/TYSpotlightQuery.h"
#include "agent/TYSpotlightQueryDelegate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace agent;

namespace {

// Keeps what the single report carried and releases `done`, so a test can wait for the report with
// a timeout instead of polling.
class Collector : public TYSpotlightQueryDelegate
{
public:
    void spotlightQueryDidFinishWithResult(TYSpotlightQuery *query,
                                           const QStringList &lines) override
    {
        // The query object is itself the thread it runs on, so this equality tells whether the
        // delegate was called from that thread rather than from the test's thread.
        onQueryThread = QThread::currentThread() == query;
        result = lines;
        // Released last, so a test that acquires the semaphore sees `result` and `onQueryThread`
        // already filled in.
        done.release();
    }
    QStringList result;
    bool onQueryThread = false;
    QSemaphore done;
};

// Always writes to the same name, "search", so a second call on one folder replaces the earlier
// script at the same path.
QString writeScript(const QTemporaryDir &dir, const QByteArray &body)
{
    const QString path = dir.filePath(QStringLiteral("search"));
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\n" + body);
    script.close();
    // Owner read, write and execute bits let the script run directly through its "#!/bin/sh" line.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace

class TestSpotlightQuery : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function, so a script path whose temporary folder is already gone never
    // reaches the next test.
    void cleanup() { TYSpotlightQuery::setToolPath(QString()); }
    void resultLines_data();
    void resultLines();
    void runsTheToolWithOptionsThenNeedle();
    void emptyOutputStillReportsOnce();
    void missingDelegateIsFine();
    void hangingToolIsStoppedAtItsBound();
    void searchToolFindsDesktopEntries();
};

// The rows pin the splitting rule: lines end at '\n', a final break adds no empty line, blank
// lines inside are kept as empty strings, nothing is trimmed, and empty output gives an empty
// list.
void TestSpotlightQuery::resultLines_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("one path, line break") << QByteArray("/opt/Glimmerfold.app\n")
                                          << QStringList{QStringLiteral("/opt/Glimmerfold.app")};
    QTest::newRow("two paths, no final break")
        << QByteArray("/a.app\n/b.app")
        << QStringList{QStringLiteral("/a.app"), QStringLiteral("/b.app")};
    QTest::newRow("empty") << QByteArray() << QStringList{};
    QTest::newRow("blank line kept inside")
        << QByteArray("/a\n\n/b\n")
        << QStringList{QStringLiteral("/a"), QString(), QStringLiteral("/b")};
    QTest::newRow("nothing trimmed") << QByteArray(" /a \n") << QStringList{QStringLiteral(" /a ")};
}

void TestSpotlightQuery::resultLines()
{
    QFETCH(QByteArray, output);
    QFETCH(QStringList, lines);
    QCOMPARE(TYSpotlightQuery::resultLines(output), lines);
}

void TestSpotlightQuery::runsTheToolWithOptionsThenNeedle()
{
    QTemporaryDir dir;
    // The script prints each argument in brackets on its own line, which shows both the order and
    // the boundaries of the arguments the query passed.
    TYSpotlightQuery::setToolPath(writeScript(dir, "for a in \"$@\"; do echo \"[$a]\"; done\n"));
    auto collector = std::make_shared<Collector>();
    auto query = TYSpotlightQuery::queryWithDelegate(collector);
    query->query(QStringLiteral("Glimmerfold"), {QStringLiteral("kind:application")});
    QVERIFY(collector->done.tryAcquire(1, 10000));
    // Joins the query thread before `result` is compared, so the query has finished running before
    // the test reads anything.
    query->wait();
    QCOMPARE(collector->result,
             (QStringList{QStringLiteral("[kind:application]"), QStringLiteral("[Glimmerfold]")}));
    QVERIFY(collector->onQueryThread);
}

void TestSpotlightQuery::emptyOutputStillReportsOnce()
{
    // Covers two ways of failing: a tool path that does not exist, and (the empty entry) a script
    // that prints nothing and exits with status 3.
    for (const QString &tool : {QStringLiteral("/nonexistent/search-tool"), QString()}) {
        QTemporaryDir dir;
        TYSpotlightQuery::setToolPath(tool.isEmpty() ? writeScript(dir, "exit 3\n") : tool);
        auto collector = std::make_shared<Collector>();
        auto query = TYSpotlightQuery::queryWithDelegate(collector);
        query->query(QStringLiteral("Glimmerfold"));
        QVERIFY(collector->done.tryAcquire(1, 10000));
        query->wait();
        QCOMPARE(collector->result, QStringList());
        // A second acquire that fails within 100 ms shows that no further report followed the
        // first.
        QVERIFY(!collector->done.tryAcquire(1, 100));
    }
}

void TestSpotlightQuery::hangingToolIsStoppedAtItsBound()
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    // `$$` is the shell's process id, and `exec` makes sleep take over that same process, so the
    // pid file names the process that has to be stopped.
    TYSpotlightQuery::setToolPath(writeScript(dir, "echo /found/Glimmerfold.app\necho $$ > '" +
                                                       QFile::encodeName(pidFile) +
                                                       "'\nexec sleep 600\n"));
    auto collector = std::make_shared<Collector>();
    auto query = TYSpotlightQuery::queryWithDelegate(collector);
    query->setTimeout(std::chrono::milliseconds(300));
    query->query(QStringLiteral("Glimmerfold"));
    QVERIFY(collector->done.tryAcquire(1, 60000));
    QVERIFY(query->wait(60000));
    QVERIFY(query->timedOut());
    QCOMPARE(collector->result, QStringList()); // what a stopped tool printed counts for nothing
    QFile pid(pidFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    const QByteArray number = pid.readAll().trimmed();
    QVERIFY(!number.isEmpty());
    // On Linux a process that has been killed and reaped no longer has an entry under /proc.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(number)));

    // A tool that answers in time is not marked.
    TYSpotlightQuery::setToolPath(writeScript(dir, "echo /a.app\n"));
    // Reuses the same collector: the earlier tryAcquire brought its count back to zero, so this
    // wait is for the new report.
    auto quick = TYSpotlightQuery::queryWithDelegate(collector);
    quick->query(QStringLiteral("Glimmerfold"));
    QVERIFY(collector->done.tryAcquire(1, 60000));
    QVERIFY(quick->wait(60000));
    QVERIFY(!quick->timedOut());
    QCOMPARE(collector->result, QStringList{QStringLiteral("/a.app")});
}

void TestSpotlightQuery::missingDelegateIsFine()
{
    QTemporaryDir dir;
    TYSpotlightQuery::setToolPath(writeScript(dir, "echo /a.app\n"));
    auto query = TYSpotlightQuery::query();
    query->query(QStringLiteral("x"));
    // wait returns true only if the query thread finished within the 10-second bound, which is all
    // this test requires.
    QVERIFY(query->wait(10000));
    auto gone = std::make_shared<Collector>();
    auto orphan = TYSpotlightQuery::queryWithDelegate(gone);
    gone.reset(); // the delegate went away before the result
    orphan->query(QStringLiteral("x"));
    QVERIFY(orphan->wait(10000));
}

// Points XDG_DATA_HOME at a temporary folder of desktop entries and checks what the real search
// tool prints for a name that matches and for one that does not.
void TestSpotlightQuery::searchToolFindsDesktopEntries()
{
    QTemporaryDir data;
    QDir(data.path()).mkpath(QStringLiteral("applications"));
    const auto entry = [&](const QString &file, const QString &name, const QString &exec) {
        QFile desktop(data.filePath(QStringLiteral("applications/") + file));
        QVERIFY(desktop.open(QIODevice::WriteOnly));
        desktop.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %u\n")
                          .arg(name, exec)
                          .toUtf8());
    };
    // The desktop lists an application only while its program exists.
    const QString program =
        data.filePath(QStringLiteral("Glimmerfold.app/Contents/MacOS/Glimmerfold"));
    // Builds the Glimmerfold.app/Contents/MacOS folders that hold the program.
    QDir().mkpath(QFileInfo(program).absolutePath());
    QFile executable(program);
    QVERIFY(executable.open(QIODevice::WriteOnly));
    executable.write("#!/bin/sh\n");
    executable.close();
    // The program is made executable because the tool lists an entry only while its program
    // exists.
    executable.setPermissions(executable.permissions() | QFileDevice::ExeOwner);
    entry(QStringLiteral("me.tessaly.glimmerfold.desktop"), QStringLiteral("Glimmerfold"), program);
    entry(QStringLiteral("other.desktop"), QStringLiteral("Other"),
          QStringLiteral("/usr/bin/true"));

    QProcess search;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    // Points XDG_DATA_DIRS at a folder that does not exist, so the system's own desktop entries
    // cannot add lines to the output.
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), data.filePath(QStringLiteral("none")));
    search.setProcessEnvironment(environment);
    search.start(QStringLiteral(APP_SEARCH_TOOL),
                 {QStringLiteral("kind:application"), QStringLiteral("Glimmerfold")});
    QVERIFY(search.waitForFinished(10000));
    // The tool answers with the enclosing Glimmerfold.app folder, not the program inside it, and
    // leaves out the "Other" entry.
    QCOMPARE(TYSpotlightQuery::resultLines(search.readAllStandardOutput()),
             QStringList{data.filePath(QStringLiteral("Glimmerfold.app"))});

    search.start(QStringLiteral(APP_SEARCH_TOOL),
                 {QStringLiteral("kind:application"), QStringLiteral("Nothing")});
    QVERIFY(search.waitForFinished(10000));
    // With no match the tool prints nothing at all, not even a blank line.
    QCOMPARE(search.readAllStandardOutput(), QByteArray());
}

QTEST_GUILESS_MAIN(TestSpotlightQuery)
#include "tst_spotlightquery.moc"
