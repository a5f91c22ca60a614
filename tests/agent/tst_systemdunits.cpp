/*
 * Tests PropertyList, which writes and reads XML property lists, and SystemdUnits, which turns a
 * launch-agent property list into the text of a systemd service unit and a path unit. The tests
 * check a write-and-read round trip, rejection of malformed documents, how ExecStart arguments are
 * quoted, the exact unit text produced, refusal of unusable lists, and finally use systemd-analyze
 * to show that both units stop running once the property list file is deleted.
 */
#include "agent/PropertyList.h"
#include "agent/SystemdUnits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace agent;

class TestSystemdUnits : public QObject
{
    Q_OBJECT

private slots:
    void propertyListRoundTrip();
    void propertyListRejectsOtherDocuments_data();
    void propertyListRejectsOtherDocuments();
    void quoting_data();
    void quoting();
    void unitsFromPropertyList();
    void unusablePropertyLists_data();
    void unusablePropertyLists();
    void removedPropertyListMeansNoFurtherRun();
};

// The argument mixes a space, double quotes, '&' and angle brackets, so the round trip also checks
// that XML escaping is undone on reading.
void TestSystemdUnits::propertyListRoundTrip()
{
    const QVariantMap plist{
        {QStringLiteral("Label"), QStringLiteral("me.tessaly.glimmerfold.glimmerfoldagent")},
        {QStringLiteral("ProgramArguments"), QStringList{QStringLiteral("/a b/\"c\" & <d>")}},
        {QStringLiteral("KeepAlive"), false},
        {QStringLiteral("RunAtLoad"), true},
        {QStringLiteral("Count"), 3},
        {QStringLiteral("Nested"), QVariantMap{{QStringLiteral("x"), QStringLiteral("y")}}}};
    const QByteArray xml = PropertyList::toXml(plist);
    // The written document carries the standard property list DOCTYPE line, and booleans are
    // written as empty elements such as <true/>.
    QVERIFY(xml.contains("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\""));
    QVERIFY(xml.contains("<key>RunAtLoad</key>"));
    QVERIFY(xml.contains("<true/>"));
    const auto read = PropertyList::fromXml(xml);
    QVERIFY(read);
    QCOMPARE(read->value(QStringLiteral("ProgramArguments")).toStringList(),
             QStringList{QStringLiteral("/a b/\"c\" & <d>")});
    QCOMPARE(read->value(QStringLiteral("RunAtLoad")), QVariant(true));
    QCOMPARE(read->value(QStringLiteral("KeepAlive")), QVariant(false));
    // Compared through toInt, so the test does not depend on which integer type the reader hands
    // back.
    QCOMPARE(read->value(QStringLiteral("Count")).toInt(), 3);
    QCOMPARE(read->value(QStringLiteral("Nested")).toMap().value(QStringLiteral("x")).toString(),
             QStringLiteral("y"));
}

// Each row is wrong in a single way: no content, not XML, an array instead of a dict at the top, a
// value with no key, an unsupported value type, or a document cut off mid-way.
void TestSystemdUnits::propertyListRejectsOtherDocuments_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not XML") << QByteArray("Label = x");
    QTest::newRow("array at the top") << QByteArray("<plist><array/></plist>");
    QTest::newRow("value without key")
        << QByteArray("<plist><dict><string>x</string></dict></plist>");
    QTest::newRow("unknown value type")
        << QByteArray("<plist><dict><key>a</key><date>2020</date></dict></plist>");
    QTest::newRow("cut short") << QByteArray("<plist><dict><key>a</key><string>x");
}

void TestSystemdUnits::propertyListRejectsOtherDocuments()
{
    QFETCH(QByteArray, xml);
    QString error;
    // A rejection must come with a non-empty error message, not just an empty result.
    QVERIFY(!PropertyList::fromXml(xml, &error));
    QVERIFY(!error.isEmpty());
}

// Every argument is wrapped in double quotes; a double quote or backslash inside gets a backslash
// in front, while '$' and '%' are doubled, the way systemd escapes its variable and specifier
// characters, so "$HOME" becomes "$$HOME" in quotes.
void TestSystemdUnits::quoting_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "/usr/bin/agent"
                           << "\"/usr/bin/agent\"";
    QTest::newRow("space") << "/home/a b/agent"
                           << "\"/home/a b/agent\"";
    QTest::newRow("quote") << "say \"hi\""
                           << "\"say \\\"hi\\\"\"";
    QTest::newRow("backslash") << "a\\b"
                               << "\"a\\\\b\"";
    QTest::newRow("dollar") << "$HOME"
                            << "\"$$HOME\"";
    QTest::newRow("percent") << "100%"
                             << "\"100%%\"";
}

void TestSystemdUnits::quoting()
{
    QFETCH(QString, argument);
    QFETCH(QString, quoted);
    QCOMPARE(SystemdUnits::quoteExecArgument(argument), quoted);
}

// A worked case: the leading "~" of the watch path is replaced by the given home folder; the "%"
// in "50%.plist" is doubled in ConditionPathExists; and only the path unit gets an [Install]
// section, pointing at "<Label>.service". KeepAlive and LimitLoadToSessionType add no line to
// either unit.
void TestSystemdUnits::unitsFromPropertyList()
{
    const QVariantMap plist{
        {QStringLiteral("Label"), QStringLiteral("me.tessaly.glimmerfold.glimmerfoldagent")},
        {QStringLiteral("ProgramArguments"),
         QStringList{QStringLiteral("/home/o'neil/My \"Apps\"/Freshframes")}},
        {QStringLiteral("WatchPaths"),
         QStringList{
             QStringLiteral("~/Library/Application Support/iLifeAssetManagement/assets/sub")}},
        {QStringLiteral("KeepAlive"), false},
        {QStringLiteral("RunAtLoad"), true},
        {QStringLiteral("LimitLoadToSessionType"),
         QStringList{QStringLiteral("Aqua"), QStringLiteral("LoginWindow")}}};
    QString error;
    const auto units = SystemdUnits::fromPropertyList(
        plist, QStringLiteral("/home/o'neil"),
        QStringLiteral("/home/o'neil/Library/LaunchAgents/50%.plist"), &error);
    QVERIFY2(units, qPrintable(error));
    QVERIFY(units->runAtLoad);
    QCOMPARE(
        units->serviceText,
        QStringLiteral(
            "[Unit]\nDescription=Glimmerfold launch agent me.tessaly.glimmerfold.glimmerfoldagent\n"
            "ConditionPathExists=/home/o'neil/Library/LaunchAgents/50%%.plist\n\n"
            "[Service]\nType=simple\nExecStart=\"/home/o'neil/My \\\"Apps\\\"/Freshframes\"\n"));
    QCOMPARE(
        units->pathText,
        QStringLiteral(
            "[Unit]\nDescription=Glimmerfold launch agent me.tessaly.glimmerfold.glimmerfoldagent\n"
            "ConditionPathExists=/home/o'neil/Library/LaunchAgents/50%%.plist\n\n"
            "[Path]\nPathChanged=/home/o'neil/Library/Application Support/iLifeAssetManagement/assets/sub\n"
            "Unit=me.tessaly.glimmerfold.glimmerfoldagent.service\n\n[Install]\nWantedBy=default.target\n"));
}

void TestSystemdUnits::unusablePropertyLists_data()
{
    QTest::addColumn<QVariantMap>("plist");
    // A list that passes; `with` copies it and replaces one key, so each row below is wrong for
    // exactly one reason.
    const QVariantMap good{
        {QStringLiteral("Label"), QStringLiteral("x.agent")},
        {QStringLiteral("ProgramArguments"), QStringList{QStringLiteral("/bin/true")}}};
    const auto with = [&](const QString &key, const QVariant &value) {
        QVariantMap plist = good;
        plist.insert(key, value);
        return plist;
    };
    QTest::newRow("no label") << with(QStringLiteral("Label"), QString());
    QTest::newRow("label with a slash")
        << with(QStringLiteral("Label"), QStringLiteral("../escape"));
    QTest::newRow("no program") << with(QStringLiteral("ProgramArguments"), QStringList());
    QTest::newRow("relative program")
        << with(QStringLiteral("ProgramArguments"), QStringList{QStringLiteral("agent")});
    QTest::newRow("newline in an argument")
        << with(QStringLiteral("ProgramArguments"), QStringList{QStringLiteral("/a\nb")});
    QTest::newRow("relative watch path")
        << with(QStringLiteral("WatchPaths"), QStringList{QStringLiteral("sub")});
    QTest::newRow("watch path ending in a blank")
        << with(QStringLiteral("WatchPaths"), QStringList{QStringLiteral("/sub ")});
}

void TestSystemdUnits::unusablePropertyLists()
{
    QFETCH(QVariantMap, plist);
    QString error;
    QVERIFY(!SystemdUnits::fromPropertyList(plist, QStringLiteral("/home/u"),
                                            QStringLiteral("/home/u/x.plist"), &error));
    QVERIFY(!error.isEmpty());
    // The same list is refused again when the property list path is relative.
    QVERIFY(!SystemdUnits::fromPropertyList(plist, QStringLiteral("/home/u"),
                                            QStringLiteral("x.plist"), &error));
}

// Relies on the ConditionPathExists line: while the property list file exists both units pass
// their conditions, and after it is deleted neither does.
void TestSystemdUnits::removedPropertyListMeansNoFurtherRun()
{
    // systemd's own evaluation of each unit's conditions, as at a login or a folder change.
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        QSKIP("systemd-analyze is not installed");
    QTemporaryDir dir;
    const QString plistPath = dir.filePath(QStringLiteral("LaunchAgents/x.agent.plist"));
    const QVariantMap plist{
        {QStringLiteral("Label"), QStringLiteral("x.agent")},
        {QStringLiteral("ProgramArguments"), QStringList{QStringLiteral("/bin/true")}},
        {QStringLiteral("WatchPaths"), QStringList{dir.path()}}};
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("LaunchAgents"))));
    // The file is written to disk so the condition has a real path to find.
    QVERIFY(PropertyList::write(plistPath, plist));
    QString error;
    const auto units = SystemdUnits::fromPropertyList(plist, dir.path(), plistPath, &error);
    QVERIFY2(units, qPrintable(error));
    // Collects the unit's Condition lines and hands them to `systemd-analyze condition`; exit code
    // 0 means they all hold, and a unit with no conditions counts as holding.
    const auto conditionsHold = [&](const QString &unitText) {
        QStringList conditions;
        for (const QString &line : unitText.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("Condition")))
                conditions << line;
        }
        if (conditions.isEmpty())
            return true;
        QProcess process;
        process.start(analyze, QStringList{QStringLiteral("condition")} + conditions);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    QVERIFY(conditionsHold(units->pathText));
    QVERIFY(conditionsHold(units->serviceText));
    QVERIFY(QFile::remove(plistPath));
    QVERIFY(!conditionsHold(units->pathText));
    QVERIFY(!conditionsHold(units->serviceText));
}

QTEST_GUILESS_MAIN(TestSystemdUnits)
#include "tst_systemdunits.moc"
