// The move offer as a person meets it: the download (.tar.gz) unpacked into a private home's
// Downloads folder, the real browser program started from there in an X server of its own, and
// its alert answered with keys. Each case is its own CTest entry.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <utility>

namespace {

const QString bundleName = QStringLiteral("Glimmerfold.app");

QString homePath(const QString &relative)
{
    return QDir::homePath() + QLatin1Char('/') + relative;
}

QString programIn(const QString &bundle)
{
    return bundle + QStringLiteral("/Contents/MacOS/Glimmerfold");
}

QString desktopEntry()
{
    return homePath(QStringLiteral(".local/share/applications/me.tessaly.glimmerfold.desktop"));
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The processes that run `program`.
QList<qint64> processesRunning(const QString &program)
{
    QList<qint64> found;
    const QString canonical = QFileInfo(program).canonicalFilePath();
    if (canonical.isEmpty())
        return found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric &&
            QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == canonical)
            found << pid;
    }
    return found;
}

// Runs xdotool; answers whether it succeeded.
bool xdotool(const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return false;
    if (output)
        *output = tool.readAllStandardOutput();
    return true;
}

// The visible windows of a program.
QStringList visibleWindowsOf(qint64 pid)
{
    QByteArray windows;
    if (!xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--pid"), QString::number(pid)},
                 &windows))
        return {};
    return QString::fromLatin1(windows.trimmed()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Waits until the program shows a window and gives it the keyboard; answers the window.
QString focusWindowOf(qint64 pid)
{
    QStringList windows;
    if (!QTest::qWaitFor([&] { return !(windows = visibleWindowsOf(pid)).isEmpty(); }, 60000))
        return {};
    const QString window = windows.last();
    return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}) ? window
                                                                                      : QString();
}

// Presses `key` until the program's `window` goes (or its process ends); a key that comes while
// the window is not ready for it is lost, and a check box still pressed by its mnemonic takes an
// Escape for itself.
bool pressUntilClosed(const QString &key, qint64 pid, const QString &window)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!xdotool({QStringLiteral("key"), key}))
            return false;
        if (QTest::qWaitFor([&] { return !visibleWindowsOf(pid).contains(window); }, 3000))
            return true;
    }
    return false;
}

void saveScreenshot(const QString &name)
{
    const QString folder = QStringLiteral(GLIMMERFOLD_ARTIFACTS_DIR) + QStringLiteral("/placement");
    QDir().mkpath(folder);
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"),
                       folder + QLatin1Char('/') + name + QStringLiteral(".png")});
}

} // namespace

class TestMoveProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void acceptedOfferMovesAndRelaunches();
    void declinedAndSuppressedOfferIsNotMadeAgain();

private:
    // Makes the download with CPack and unpacks it into ~/Downloads.
    void unpackDownload();
    // Starts the unpacked program.
    qint64 startFromDownloads();

    QString m_downloaded;
    QList<qint64> m_started;
};

void TestMoveProgram::init()
{
    if (qEnvironmentVariableIsSet("GLIMMERFOLD_NO_PRIVATE_HOME"))
        QSKIP("runs the browser program, which needs a private home folder");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool to answer the alert (scripts/setup.sh installs it)");
    m_downloaded = homePath(QStringLiteral("Downloads/") + bundleName);
    unpackDownload();
    // An application already in ~/Applications makes it the destination.
    QVERIFY(QDir().mkpath(homePath(QStringLiteral("Applications/Other.app"))));
}

void TestMoveProgram::cleanup()
{
    // Only the programs this test started, and the copies they relaunched.
    for (const QString &program :
         {programIn(m_downloaded),
          programIn(homePath(QStringLiteral("Applications/") + bundleName))}) {
        for (qint64 pid : processesRunning(program))
            ::kill(pid_t(pid), SIGTERM);
    }
    for (qint64 pid : std::as_const(m_started))
        ::kill(pid_t(pid), SIGTERM);
}

void TestMoveProgram::unpackDownload()
{
    QTemporaryDir packages;
    QProcess cpack;
    cpack.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    cpack.start(QStringLiteral(GLIMMERFOLD_CPACK),
                {QStringLiteral("-G"), QStringLiteral("TGZ"), QStringLiteral("--config"),
                 QStringLiteral(GLIMMERFOLD_CPACK_CONFIG), QStringLiteral("-B"), packages.path()});
    QVERIFY(cpack.waitForFinished(240000));
    QCOMPARE(cpack.exitCode(), 0);
    const QStringList archives =
        QDir(packages.path()).entryList({QStringLiteral("Glimmerfold-*.tar.gz")}, QDir::Files);
    QCOMPARE(archives.size(), 1);
    QVERIFY(QDir().mkpath(homePath(QStringLiteral("Downloads"))));
    QCOMPARE(QProcess::execute(QStringLiteral("tar"),
                               {QStringLiteral("-xzf"), packages.filePath(archives.first()),
                                QStringLiteral("-C"), homePath(QStringLiteral("Downloads"))}),
             0);
    QVERIFY(QFileInfo(programIn(m_downloaded)).isExecutable());
}

qint64 TestMoveProgram::startFromDownloads()
{
    qint64 pid = 0;
    QProcess program;
    program.setProgram(programIn(m_downloaded));
    program.setStandardOutputFile(QProcess::nullDevice());
    if (!program.startDetached(&pid))
        return 0;
    m_started << pid;
    return pid;
}

void TestMoveProgram::acceptedOfferMovesAndRelaunches()
{
    const qint64 pid = startFromDownloads();
    QVERIFY(pid > 0);
    const QString alert = focusWindowOf(pid);
    QVERIFY(!alert.isEmpty());
    saveScreenshot(QStringLiteral("move-offer"));
    // The offer comes before the desktop registration.
    QVERIFY(!QFileInfo::exists(desktopEntry()));
    QVERIFY(pressUntilClosed(QStringLiteral("Return"), pid, alert));

    const QString moved = homePath(QStringLiteral("Applications/") + bundleName);
    QTRY_VERIFY_WITH_TIMEOUT(!processesRunning(programIn(moved)).isEmpty(), 60000);
    QVERIFY(!QFileInfo::exists(m_downloaded));
    QVERIFY(processesRunning(programIn(m_downloaded)).isEmpty());
    // The relaunched copy registers itself from its new place.
    QTRY_VERIFY_WITH_TIMEOUT(
        fileContents(desktopEntry()).contains(QFile::encodeName(programIn(moved))), 60000);
    QVERIFY(!fileContents(desktopEntry()).contains("Downloads"));
}

void TestMoveProgram::declinedAndSuppressedOfferIsNotMadeAgain()
{
    const qint64 first = startFromDownloads();
    QVERIFY(first > 0);
    const QString alert = focusWindowOf(first);
    QVERIFY(!alert.isEmpty());
    // The check box by its mnemonic, then "Do Not Move" by Escape.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt+d")}));
    QVERIFY(pressUntilClosed(QStringLiteral("Escape"), first, alert));
    // The start goes on from Downloads.
    if (!QTest::qWaitFor(
            [this] {
                return fileContents(desktopEntry())
                    .contains(QFile::encodeName(programIn(m_downloaded)));
            },
            60000)) {
        saveScreenshot(QStringLiteral("move-offer-not-declined"));
        QFAIL("the start did not go on after the offer was declined");
    }
    const QSettings settings(homePath(QStringLiteral(".config/me.tessaly.glimmerfold.conf")),
                             QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("moveToApplicationsFolderAlertSuppress")).toBool(),
             true);
    ::kill(pid_t(first), SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(processesRunning(programIn(m_downloaded)).isEmpty(), 30000);

    // Next start: no offer holds it up; it registers at once and stays where it is.
    QVERIFY(QFile::remove(desktopEntry()));
    const qint64 second = startFromDownloads();
    QVERIFY(second > 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(desktopEntry()), 60000);
    QVERIFY(QFileInfo::exists(m_downloaded));
    QVERIFY(!QFileInfo::exists(homePath(QStringLiteral("Applications/") + bundleName)));
}

QTEST_GUILESS_MAIN(TestMoveProgram)
#include "tst_moveprogram.moc"
