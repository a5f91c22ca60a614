/*
 * Tests for GFLaunchAgentHelper, which installs an agent bundle, writes its launch-agent property
 * list and drives a launch-service tool to load or unload it. Each case runs in a fresh scratch
 * folder. `init` places a stub tool there that logs its arguments, plus a fake browser bundle
 * holding the agent, and points the helper's static paths at both. `cleanup` removes the plist and
 * the installed copy and clears those paths again. The cases that use the real
 * `LAUNCH_SERVICE_TOOL` also put a stub `systemctl` first on PATH and move XDG_CONFIG_HOME into
 * the scratch folder.
 */
#include "agent/GFLaunchAgentHelper.h"
#include "agent/PropertyList.h"
#include "platform/UserDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace agent;

namespace {

// Creates the parent folders first and adds the owner's execute bit to whatever permissions the
// new file got, so the "#!/bin/sh" stubs can be run as programs.
void writeExecutable(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing file reads as empty, so a log that no tool ever wrote compares equal to an empty
    // QByteArray.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLaunchAgentHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void refreshInstallsAndLoads();
    void refreshWithoutBundledAgent();
    void uninstallTwice();
    void toolOutputMeansFailure();
    void realToolWithoutServiceManager();
    void realToolLoadsAndUnloads();
    void installedCopyNeverThroughALink_data();
    void installedCopyNeverThroughALink();
    void noApplicationSupportFolder();

private:
    QString m_home;
    // Replaced in every `init`, so each case's stubs and log start fresh; the previous folder goes
    // away when its QTemporaryDir is destroyed.
    std::unique_ptr<QTemporaryDir> m_scratch;
    // Each stub invocation appends one line, so the file records the order of calls.
    QString m_toolLog;
};

void TestLaunchAgentHelper::initTestCase()
{
    if (qEnvironmentVariableIsSet("GLIMMERFOLD_NO_PRIVATE_HOME"))
        QSKIP("needs a private home folder (see tests/with-private-home.sh)");
    // Taken from the user database rather than the environment; the expected plist and install
    // paths below are built from it.
    m_home = platform::homeDirectoryFromUserDatabase();
    // Pins the data folder under that home, so the installed agent lands at
    // `m_home/.local/share/Glimmerfold/...`, as `refreshInstallsAndLoads` expects.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home + QStringLiteral("/.local/share")));
}

void TestLaunchAgentHelper::init()
{
    m_scratch = std::make_unique<QTemporaryDir>();
    m_toolLog = m_scratch->filePath(QStringLiteral("tool.log"));
    const QString tool = m_scratch->filePath(QStringLiteral("launch-service"));
    // The stub logs only "$1 $2", for example "load /home/u/Library/LaunchAgents/x.plist", and
    // prints nothing to stdout, so the helper sees a silent success.
    writeExecutable(tool, "#!/bin/sh\necho \"$1 $2\" >> '" + QFile::encodeName(m_toolLog) + "'\n");
    GFLaunchAgentHelper::setLaunchServiceToolPath(tool);
    const QString browser = m_scratch->filePath(QStringLiteral("Glimmerfold.app"));
    // The agent is nested at Contents/Library/LaunchServices/Freshframes.app inside the browser
    // bundle; the helper copies it from there.
    writeExecutable(
        browser +
            QStringLiteral(
                "/Contents/Library/LaunchServices/Freshframes.app/Contents/MacOS/Freshframes"),
        "#!/bin/sh\nexit 0\n");
    GFLaunchAgentHelper::setBrowserBundlePath(browser);
}

void TestLaunchAgentHelper::cleanup()
{
    // Removes what the helper installed before the paths it relies on are cleared.
    QFile::remove(GFLaunchAgentHelper::plistPath());
    QDir(m_home + QStringLiteral("/.local/share/Glimmerfold")).removeRecursively();
    GFLaunchAgentHelper::setLaunchServiceToolPath(QString());
    GFLaunchAgentHelper::setBrowserBundlePath(QString());
}

void TestLaunchAgentHelper::refreshInstallsAndLoads()
{
    QVERIFY(
        !GFLaunchAgentHelper::refreshLaunchAgent()); // first time: there was nothing to uninstall
    const QString plistPath =
        m_home +
        QStringLiteral("/Library/LaunchAgents/me.tessaly.glimmerfold.glimmerfoldagent.plist");
    QCOMPARE(GFLaunchAgentHelper::plistPath(), plistPath);
    const auto plist = PropertyList::read(plistPath);
    QVERIFY(plist);
    const QString executable =
        m_home +
        QStringLiteral("/.local/share/Glimmerfold/Freshframes.app/Contents/MacOS/Freshframes");
    QCOMPARE(plist->value(QStringLiteral("Label")).toString(),
             QStringLiteral("me.tessaly.glimmerfold.glimmerfoldagent"));
    QCOMPARE(plist->value(QStringLiteral("ProgramArguments")).toStringList(),
             QStringList{executable});
    QCOMPARE(plist->value(QStringLiteral("WatchPaths")).toStringList(),
             QStringList{
                 QStringLiteral("~/Library/Application Support/iLifeAssetManagement/assets/sub")});
    QCOMPARE(plist->value(QStringLiteral("KeepAlive")), QVariant(false));
    QCOMPARE(plist->value(QStringLiteral("RunAtLoad")), QVariant(true));
    QCOMPARE(plist->value(QStringLiteral("LimitLoadToSessionType")).toStringList(),
             (QStringList{QStringLiteral("Aqua"), QStringLiteral("LoginWindow")}));
    // Six keys in all, so the plist holds nothing beyond the six checked above.
    QCOMPARE(plist->size(), 6);
    QVERIFY(QFileInfo(executable).isExecutable());
    // Refresh unloads before it loads, and both calls name the same plist path.
    QCOMPARE(readAll(m_toolLog),
             QByteArray("unload " + plistPath.toUtf8() + "\nload " + plistPath.toUtf8() + "\n"));

    QVERIFY(GFLaunchAgentHelper::refreshLaunchAgent()); // now every step succeeds
}

void TestLaunchAgentHelper::refreshWithoutBundledAgent()
{
    GFLaunchAgentHelper::setBrowserBundlePath(m_scratch->filePath(QStringLiteral("Empty.app")));
    // An empty bundle path means there is no agent to copy, so refresh reports failure; the plist
    // is still written and loaded, as the next two checks show.
    QVERIFY(!GFLaunchAgentHelper::refreshLaunchAgent());
    QVERIFY(QFile::exists(GFLaunchAgentHelper::plistPath()));
    QVERIFY(readAll(m_toolLog).endsWith(
        QByteArray("load " + GFLaunchAgentHelper::plistPath().toUtf8() + "\n")));
}

void TestLaunchAgentHelper::uninstallTwice()
{
    QVERIFY(GFLaunchAgentHelper::installLaunchAgent());
    QVERIFY(GFLaunchAgentHelper::uninstallLaunchAgent());
    // Once the plist is gone, a second uninstall reports failure.
    QVERIFY(!GFLaunchAgentHelper::uninstallLaunchAgent());
}

void TestLaunchAgentHelper::toolOutputMeansFailure()
{
    const QString noisy = m_scratch->filePath(QStringLiteral("noisy"));
    writeExecutable(noisy, "#!/bin/sh\necho 'something went wrong'\n");
    GFLaunchAgentHelper::setLaunchServiceToolPath(noisy);
    // This stub exits 0 but prints text; any output from the tool counts as failure.
    QVERIFY(!GFLaunchAgentHelper::launchctlLoad());
    // The raw output is returned as text, including its newline.
    QCOMPARE(GFLaunchAgentHelper::performLaunchCTLWithCommand(QStringLiteral("load"),
                                                              QStringLiteral("/x.plist")),
             QStringLiteral("something went wrong\n"));
    GFLaunchAgentHelper::setLaunchServiceToolPath(
        m_scratch->filePath(QStringLiteral("missing-tool")));
    // A tool that does not exist also fails rather than succeeding silently.
    QVERIFY(!GFLaunchAgentHelper::launchctlLoad());
}

void TestLaunchAgentHelper::realToolWithoutServiceManager()
{
    // systemctl that cannot reach a user service manager, as on a machine without a session.
    const QString bin = m_scratch->filePath(QStringLiteral("bin"));
    // Logs every argument, then fails the way systemctl does without a user bus: a message on
    // stderr and exit status 1.
    writeExecutable(bin + QStringLiteral("/systemctl"),
                    "#!/bin/sh\necho \"$@\" >> '" + QFile::encodeName(m_toolLog) +
                        "'\n"
                        "echo 'Failed to connect to bus: No medium found' >&2\nexit 1\n");
    const QByteArray path = qgetenv("PATH");
    // Prepended, so the real tool finds this stub before any system systemctl.
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    // Keeps the generated unit files inside the scratch folder, under config/systemd/user.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_scratch->filePath(QStringLiteral("config"))));
    GFLaunchAgentHelper::setLaunchServiceToolPath(QStringLiteral(LAUNCH_SERVICE_TOOL));
    QVERIFY(GFLaunchAgentHelper::installLaunchAgent());
    const QString output = GFLaunchAgentHelper::performLaunchCTLWithCommand(
        QStringLiteral("load"), GFLaunchAgentHelper::plistPath());
    // Restored before the checks, so a failing comparison does not leave PATH changed.
    qputenv("PATH", path);
    // The stderr message reaches the returned output as exactly one line.
    QCOMPARE(output.count(QLatin1Char('\n')), 1);
    QVERIFY2(output.contains(QStringLiteral("Failed to connect to bus")), qPrintable(output));
    // The units were written before the service manager was asked.
    QVERIFY(QFile::exists(m_scratch->filePath(
        QStringLiteral("config/systemd/user/me.tessaly.glimmerfold.glimmerfoldagent.path"))));
    // daemon-reload is the first call, which means the units were already on disk when it ran.
    QVERIFY(readAll(m_toolLog).startsWith("--user daemon-reload"));
}

void TestLaunchAgentHelper::realToolLoadsAndUnloads()
{
    const QString bin = m_scratch->filePath(QStringLiteral("bin"));
    writeExecutable(bin + QStringLiteral("/systemctl"),
                    "#!/bin/sh\necho \"$@\" >> '" + QFile::encodeName(m_toolLog) + "'\n");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    const QString config = m_scratch->filePath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    GFLaunchAgentHelper::setLaunchServiceToolPath(QStringLiteral(LAUNCH_SERVICE_TOOL));
    QVERIFY(GFLaunchAgentHelper::installLaunchAgent());

    // The stub writes only to the log and never to stdout, so load returns true.
    QVERIFY(GFLaunchAgentHelper::launchctlLoad()); // silent on success
    const QString units =
        config + QStringLiteral("/systemd/user/me.tessaly.glimmerfold.glimmerfoldagent");
    // Unlike the plist's WatchPaths, the unit carries the watched folder with the home directory
    // written out in full.
    QVERIFY(readAll(units + QStringLiteral(".path"))
                .contains(
                    QByteArray("PathChanged=" + m_home.toUtf8() +
                               "/Library/Application Support/iLifeAssetManagement/assets/sub\n")));
    QVERIFY(readAll(units + QStringLiteral(".service"))
                .contains(QByteArray("ExecStart=\"" +
                                     GFLaunchAgentHelper::installedExecutablePath().toUtf8() +
                                     "\"\n")));
    // The exact call sequence: reload, enable the path unit and start it, then start the service
    // without blocking.
    QCOMPARE(
        readAll(m_toolLog),
        QByteArray(
            "--user daemon-reload\n--user enable --now me.tessaly.glimmerfold.glimmerfoldagent.path\n"
            "--user start --no-block me.tessaly.glimmerfold.glimmerfoldagent.service\n"));

    // Clears the log so the next reads show only the unload calls.
    QFile::remove(m_toolLog);
    QVERIFY(GFLaunchAgentHelper::launchctlUnload());
    QVERIFY(!QFile::exists(units + QStringLiteral(".path")));
    QVERIFY(!QFile::exists(units + QStringLiteral(".service")));
    QVERIFY(readAll(m_toolLog).startsWith(
        "--user disable --now me.tessaly.glimmerfold.glimmerfoldagent.path\n"));
    // Unloading again, with no unit files left, still succeeds.
    QVERIFY(GFLaunchAgentHelper::launchctlUnload()); // nothing left to unload
    qputenv("PATH", path);
}

void TestLaunchAgentHelper::installedCopyNeverThroughALink_data()
{
    QTest::addColumn<QString>("link");
    // The symlink replaces either the agent bundle itself or the whole application folder under
    // the data home.
    QTest::newRow("agent bundle") << QStringLiteral("Glimmerfold/Freshframes.app");
    QTest::newRow("application folder") << QStringLiteral("Glimmerfold");
}

void TestLaunchAgentHelper::installedCopyNeverThroughALink()
{
    QFETCH(QString, link);
    // A folder outside the data home holding one file and an empty Contents folder, so any write
    // or delete through the link would show.
    const QString victim = m_scratch->filePath(QStringLiteral("victim"));
    QDir().mkpath(victim + QStringLiteral("/Contents"));
    writeExecutable(victim + QStringLiteral("/keep.txt"), "someone else's\n");
    const QString linkPath = m_home + QStringLiteral("/.local/share/") + link;
    QDir().mkpath(QFileInfo(linkPath).absolutePath());
    QVERIFY(QFile::link(victim, linkPath));

    // The copy refuses to go through the link, and the checks below find the folder exactly as it
    // was.
    QVERIFY(!GFLaunchAgentHelper::copyLaunchAgentToApplicationSupport());
    QCOMPARE(readAll(victim + QStringLiteral("/keep.txt")), QByteArray("someone else's\n"));
    QCOMPARE(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("Contents"), QStringLiteral("keep.txt")}));
    QVERIFY(QDir(victim + QStringLiteral("/Contents")).isEmpty());
    // Removes only the link; the folder it points to stays.
    QFile::remove(linkPath);
}

void TestLaunchAgentHelper::noApplicationSupportFolder()
{
    // A data folder that cannot be created (its parent is a file): there is no installed copy,
    // and nothing near the root is removed or written in its place.
    const QString file = m_scratch->filePath(QStringLiteral("file"));
    writeExecutable(file, "not a folder\n");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // A data home under a regular file cannot be created.
    qputenv("XDG_DATA_HOME", QFile::encodeName(file + QStringLiteral("/share")));
    const QString installed = GFLaunchAgentHelper::installedAgentPath();
    const QString executable = GFLaunchAgentHelper::installedExecutablePath();
    const bool copied = GFLaunchAgentHelper::copyLaunchAgentToApplicationSupport();
    const bool written = GFLaunchAgentHelper::installLaunchAgent();
    // Restored before any check can return early.
    qputenv("XDG_DATA_HOME", dataHome);
    // Both paths come back empty when no data folder can exist.
    QCOMPARE(installed, QString());
    QCOMPARE(executable, QString());
    QVERIFY(!copied);
    QVERIFY(!written);
    QVERIFY(!QFile::exists(GFLaunchAgentHelper::plistPath()));
}

// Runs the cases under a non-GUI application object.
QTEST_GUILESS_MAIN(TestLaunchAgentHelper)
#include "tst_launchagenthelper.moc"
