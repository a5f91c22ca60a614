/*
 * Tests the offer to move a freshly run application bundle into an Applications folder, end to end
 * against the real file system. Helper functions build small bundles whose Info.plist holds a
 * marker, so a copy's origin can be read back later. A fake pkexec stands in for privilege
 * elevation and records its arguments. Each scenario builds a Sandbox, sets the presenter's
 * scripted answer and calls offer(). It then checks the files, the presenter's records and the
 * commands captured by the environment's startDetached hook, which records them without running
 * them. Shell quoting, mountinfo parsing and loop-device parsing have data-driven tests of their
 * own.
 */
#include "common/FakeTools.h"
#include "placement/BundleInstaller.h"
#include "placement/DiskImageLocator.h"
#include "placement/MoveOfferPresenter.h"
#include "placement/MoveToApplicationsFolder.h"
#include "placement/PlacementEnvironment.h"
#include "placement/RelaunchScripts.h"
#include "placement/ShellQuoting.h"
#include "platform/XdgDirectories.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

using namespace placement;

namespace {

// A path with every character that a shell treats specially outside single quotes, and quotes.
const QString awkwardName = QStringLiteral("it's a $HOME `id` $(touch broke)\nnew \"line\"");

// Answers the offer as scripted and keeps what it was shown.
class RecordingPresenter final : public MoveOfferPresenter
{
public:
    // Records the offer before answering, so a test can count how often the dialog appeared and
    // check its texts. The answer is whatever the test stored in `answer` beforehand.
    MoveOfferAnswer runMoveOffer(const MoveOffer &offer) override
    {
        offers.append(offer);
        return answer;
    }
    // Keeps only the message and ignores the second argument, so tests compare the message text
    // alone.
    void runMoveFailedAlert(const QString &message, const QString &) override
    {
        failures.append(message);
    }

    // Tests fill this as a pair. In the tests, the first value accepts the move and the second
    // ticks the suppression check box: {true, false} moves, {false, true} declines and remembers.
    MoveOfferAnswer answer;
    // Holds one entry for each time the dialog was shown. An empty list means no offer was made.
    QList<MoveOffer> offers;
    // Messages of the failure alerts, in the order they were shown.
    QStringList failures;
};

// Creates the parent folders first, so a deep bundle path can be written in one call. Returns
// false if opening or writing fails. With `executable` set, it adds the owner's execute bit to the
// existing permissions, and a failed permission change also returns false.
bool writeFile(const QString &path, const QByteArray &contents, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) < 0)
        return false;
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFile::ExeOwner);
}

// Returns an empty array when the file cannot be opened, so markerOf on a removed bundle never
// equals a non-empty marker.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small bundle whose program prints `marker`.
bool makeBundle(const QString &path, const QByteArray &marker)
{
    // Writes the executable script, then an Info.plist holding the marker, then a relative symlink
    // Contents/Program pointing to MacOS/Glimmerfold. The && chain stops at the first failure and
    // returns false. The relative link lets moveInstallsRemovesAndRelaunches check that a copy
    // keeps links as links, resolving inside the copy.
    return writeFile(path + QStringLiteral("/Contents/MacOS/Glimmerfold"),
                     "#!/bin/sh\necho " + marker + "\n", true) &&
           writeFile(path + QStringLiteral("/Contents/Info.plist"), marker) &&
           QFile::link(QStringLiteral("MacOS/Glimmerfold"),
                       path + QStringLiteral("/Contents/Program"));
}

// The marker is the whole Info.plist content: "new" for the Downloads bundle, "old" or "there" for
// copies placed elsewhere by tests.
QByteArray markerOf(const QString &bundle)
{
    return readFile(bundle + QStringLiteral("/Contents/Info.plist"));
}

// The fake pkexec runs its command (as this user) and records its arguments, separated by NULs,
// unless PKEXEC_EXIT names the exit code of a dismissed or refused dialog.
void installFakePkexec(const FakeTools &tools, const QString &record)
{
    // The fake writes each argument followed by a NUL, so `/bin/sh -c script` becomes three
    // NUL-terminated pieces. A non-empty PKEXEC_EXIT makes it exit with that code without running
    // anything. Otherwise exec replaces the fake with the command, so the command's exit status
    // becomes the fake pkexec's. The record path is pasted inside single quotes, so it must not
    // contain one.
    writeFile(tools.folder() + QStringLiteral("/pkexec"),
              "#!/bin/sh\n"
              "/usr/bin/printf '%s\\0' \"$@\" > '" +
                  QFile::encodeName(record) +
                  "'\n"
                  "[ -n \"$PKEXEC_EXIT\" ] && exit \"$PKEXEC_EXIT\"\n"
                  "exec \"$@\"\n",
              true);
}

// A fixture: a home with Downloads and Applications, a machine-wide folder, and a bundle in the
// Downloads folder. Everything lies in one folder under the home, so the trash is the home's.
class Sandbox
{
public:
    // QTemporaryDir replaces the XXXXXX with random characters and creates the folder under the
    // real home. It removes the folder and everything in it when the Sandbox is destroyed.
    Sandbox()
        : root(QDir::home().filePath(QStringLiteral("sandbox-XXXXXX")))
    {
        // The sandbox home reaches the code under test only through environment.homeFolder.
        // trashed() therefore looks under XdgDirectories::dataHome(), not under this folder.
        home = root.filePath(QStringLiteral("home"));
        opt = root.filePath(QStringLiteral("opt"));
        downloads = home + QStringLiteral("/Downloads");
        bundle = downloads + QStringLiteral("/Glimmerfold.app");
        // ~/Applications is created empty, so by default the offer targets `opt`. The
        // destinationAndSentences rows with an empty home Applications folder expect exactly this.
        QDir().mkpath(opt);
        QDir().mkpath(home + QStringLiteral("/Applications"));
        makeBundle(bundle, "new");

        environment.bundlePath = bundle;
        environment.executableName = QStringLiteral("Glimmerfold");
        environment.homeFolder = home;
        environment.localApplicationsFolder = opt;
        environment.downloadsFolders = {downloads};
        environment.mountInfoPath = root.filePath(QStringLiteral("mountinfo"));
        // Uses the real /proc, so the processes the tests start are visible to the code under
        // test.
        environment.procRoot = QStringLiteral("/proc");
        // A fixed ID that no test waits on. startDetached only records, so the relaunch script
        // built for 4242 is compared as text and never run.
        environment.processId = 4242;
        // Suppression lives in the Sandbox's `suppressed` flag, so a test can preset it before the
        // offer or inspect it afterwards.
        environment.isSuppressed = [this] { return suppressed; };
        environment.suppress = [this] { suppressed = true; };
        // A path listed in `unwritable` counts as unwritable even when the file system allows
        // writing. Tests put canonical paths here, such as opt's canonical path.
        environment.isWritable = [this](const QString &path) {
            return !unwritable.contains(path) && QFileInfo(path).isWritable();
        };
        // Records the program followed by its arguments and always reports success, so relaunch
        // and detach scripts are captured without being run.
        environment.startDetached = [this](const QString &program, const QStringList &arguments) {
            started.append(QStringList{program} + arguments);
            return true;
        };
        environment.bringForward = [this](const QString &path) { broughtForward.append(path); };
        // The root mount only: no disk image.
        writeFile(environment.mountInfoPath,
                  "21 1 0:20 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n");
    }

    // Makes ~/Applications hold an application, so it becomes the destination.
    void populateHomeApplications()
    {
        // Any entry inside ~/Applications is enough: a bare folder named Other.app switches the
        // destination and the message to the home folder.
        QDir().mkpath(home + QStringLiteral("/Applications/Other.app"));
    }

    MoveOutcome offer() { return offerToMoveIntoApplicationsFolder(environment, presenter); }

    // The trash under the XDG data home, where cleanup() deletes everything after each test.
    QString trashed(const QString &name) const
    {
        return platform::XdgDirectories::dataHome() + QStringLiteral("/Trash/files/") + name;
    }

    // Declared first, so it exists before the constructor body builds paths from it. As the first
    // member it is destroyed last, after the other members.
    QTemporaryDir root;
    QString home, opt, downloads, bundle;
    PlacementEnvironment environment;
    RecordingPresenter presenter;
    bool suppressed = false;
    // Holds canonical paths that environment.isWritable must report as unwritable.
    QStringList unwritable;
    // Each entry is one recorded startDetached call: the program, then its arguments.
    QList<QStringList> started;
    QStringList broughtForward;
};

} // namespace

class TestMoveToApplications : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void quotedPathReachesTheShellIntact_data();
    void quotedPathReachesTheShellIntact();
    void mountSourceOfAFolder_data();
    void mountSourceOfAFolder();
    void loopImageOfAMountSource_data();
    void loopImageOfAMountSource();

    void noOfferWhereItBelongs_data();
    void noOfferWhereItBelongs();
    void destinationAndSentences_data();
    void destinationAndSentences();
    void decliningRemembersOnlyWithTheCheckBox();

    void moveInstallsRemovesAndRelaunches();
    void earlierCopyGoesToTrashOnlyAfterTheSwap();
    void failedCopyKeepsTheInstalledApplication();
    void runningCopyIsBroughtForward();
    void privilegedMoveRunsOneQuotedScript_data();
    void privilegedMoveRunsOneQuotedScript();
    void privilegedPathsCannotBreakOutOfTheirQuotes();
    void relaunchWaitsForTheProcessToEnd();
    void diskImageStaysAndIsDetachedLater();
};

void TestMoveToApplications::init()
{
    // init() runs before every test function, so this skip applies to each one, including the pure
    // parsing tests.
    if (qEnvironmentVariableIsSet("GLIMMERFOLD_NO_PRIVATE_HOME"))
        QSKIP("moves folders into the trash, which needs a private home folder");
}

void TestMoveToApplications::cleanup()
{
    // Removes the whole trash under the data home after every test, including items that were
    // there before the test ran.
    QDir(platform::XdgDirectories::dataHome() + QStringLiteral("/Trash")).removeRecursively();
}

void TestMoveToApplications::quotedPathReachesTheShellIntact_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << QStringLiteral("/opt/Glimmerfold.app");
    QTest::newRow("single quote") << QStringLiteral("/home/o'neil/it's.app");
    // A path that consists solely of two quote characters.
    QTest::newRow("only quotes") << QStringLiteral("''");
    QTest::newRow("spaces") << QStringLiteral("/home/a b/  c .app");
    QTest::newRow("dollar") << QStringLiteral("/tmp/$HOME/${PATH}/$(id)");
    QTest::newRow("backquotes") << QStringLiteral("/tmp/`id`/x");
    QTest::newRow("newline") << QStringLiteral("/tmp/one\ntwo");
    // Tries to close the quote, run touch broke and reopen it. If quoting failed, a file named
    // broke would appear in the shell's working folder.
    QTest::newRow("break out") << QStringLiteral("/tmp/'; touch broke; echo '");
    QTest::newRow("everything") << awkwardName;
}

// Runs the quoted path through a real /bin/sh as printf's only argument. printf '%s' adds no
// newline, so the output must equal the path exactly. The working folder must also stay empty,
// which catches any command that escaped the quoting.
void TestMoveToApplications::quotedPathReachesTheShellIntact()
{
    QFETCH(QString, path);
    QTemporaryDir folder;
    QProcess shell;
    shell.setWorkingDirectory(folder.path());
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("printf '%s' ") + shellQuoted(path)});
    QVERIFY(shell.waitForFinished());
    QCOMPARE(shell.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), path);
    QVERIFY(QDir(folder.path()).isEmpty());
}

void TestMoveToApplications::mountSourceOfAFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("source");
    QTest::newRow("root file system") << QStringLiteral("/home/me/Downloads") << QString();
    QTest::newRow("image") << QStringLiteral("/media/me/Glimmerfold")
                           << QStringLiteral("/dev/loop3");
    QTest::newRow("inside the image")
        << QStringLiteral("/media/me/Glimmerfold/sub") << QStringLiteral("/dev/loop3");
    // Prefix matching must stop at path components: /media/me/Glimmerfold2 is not inside
    // /media/me/Glimmerfold, so only the root mount applies.
    QTest::newRow("name that only starts like the mount point")
        << QStringLiteral("/media/me/Glimmerfold2") << QString();
    // In the mountinfo text the space is written as the octal escape \040, so the parser must
    // unescape it before comparing.
    QTest::newRow("escaped space in the mount point")
        << QStringLiteral("/media/me/Glimmer fold") << QStringLiteral("/dev/loop4p1");
    QTest::newRow("later mount over an earlier one")
        << QStringLiteral("/mnt/stacked") << QStringLiteral("/dev/loop6");
    // A non-loop source is returned too. Of these rows, only the folders covered by no mount
    // except the root one give an empty result.
    QTest::newRow("separate home partition")
        << QStringLiteral("/srv/x") << QStringLiteral("/dev/sdb1");
}

void TestMoveToApplications::mountSourceOfAFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, source);
    // Each line follows the /proc/self/mountinfo layout: mount ID, parent ID, major:minor, root,
    // mount point, options, optional fields, a '-' separator, then type and source. The last,
    // malformed line must be skipped without disturbing the other results.
    const QByteArray mountInfo =
        "21 1 0:20 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "30 21 0:30 / /srv rw shared:9 - ext4 /dev/sdb1 rw\n"
        "40 21 7:3 / /media/me/Glimmerfold ro,nosuid shared:20 - iso9660 /dev/loop3 ro\n"
        "41 21 259:1 / /media/me/Glimmer\\040fold ro shared:21 - vfat /dev/loop4p1 ro\n"
        "42 21 7:5 / /mnt/stacked ro - squashfs /dev/loop5 ro\n"
        "43 42 7:6 / /mnt/stacked ro - squashfs /dev/loop6 ro\n"
        "garbage line\n";
    QCOMPARE(DiskImageLocator::mountSourceOf(folder, mountInfo), source);
}

void TestMoveToApplications::loopImageOfAMountSource_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("loopDevice");
    // Shaped like losetup --json output, which diskImageStaysAndIsDetachedLater also feeds in: a
    // loopdevices array of objects with name and back-file.
    const QByteArray devices =
        R"({"loopdevices": [
            {"name": "/dev/loop1", "back-file": "/home/me/Downloads/Glimmerfold.img", "ro": true},
            {"name": "/dev/loop2", "back-file": null},
            {"name": "/dev/loop3", "back-file": "/tmp/disk.img"}]})";
    QTest::newRow("image device") << QStringLiteral("/dev/loop1") << devices
                                  << QStringLiteral("/dev/loop1");
    // The partition source /dev/loop3p2 resolves to its parent device /dev/loop3, while
    // mountSource keeps the partition name.
    QTest::newRow("partition of an image")
        << QStringLiteral("/dev/loop3p2") << devices << QStringLiteral("/dev/loop3");
    // A null back-file means no image lies behind the device, so the result is invalid.
    QTest::newRow("loop device without backing file")
        << QStringLiteral("/dev/loop2") << devices << QString();
    QTest::newRow("other device") << QStringLiteral("/dev/sda1") << devices << QString();
    // /dev/loop10 must not match /dev/loop1 by prefix.
    QTest::newRow("name that only starts like one")
        << QStringLiteral("/dev/loop10") << devices << QString();
    // Unparsable JSON gives an invalid image rather than an error.
    QTest::newRow("unreadable output")
        << QStringLiteral("/dev/loop1") << QByteArray("{[") << QString();
    // Here loopdevices is an object, not an array, so it is not read as a device list.
    QTest::newRow("list of the wrong kind")
        << QStringLiteral("/dev/loop1") << QByteArray(R"({"loopdevices": {"name": "/dev/loop1"}})")
        << QString();
}

// Validity follows the loop device alone: rows with an empty loopDevice must give an invalid
// image. Only valid images are checked to echo back the mount source they were asked about.
void TestMoveToApplications::loopImageOfAMountSource()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, json);
    QFETCH(QString, loopDevice);
    const DiskImage image = DiskImageLocator::loopImageOf(source, json);
    QCOMPARE(image.loopDevice, loopDevice);
    QCOMPARE(image.isValid(), !loopDevice.isEmpty());
    if (image.isValid())
        QCOMPARE(image.mountSource, source);
}

void TestMoveToApplications::noOfferWhereItBelongs_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("suppressed") << QStringLiteral("suppressed");
    QTest::newRow("home Applications") << QStringLiteral("home/Applications");
    QTest::newRow("sub-folder of home Applications") << QStringLiteral("home/Applications/Tools");
    QTest::newRow("machine-wide folder") << QStringLiteral("opt");
    // Any folder named Applications counts as a place the bundle belongs, even outside the home
    // and opt.
    QTest::newRow("any folder named Applications") << QStringLiteral("elsewhere/Applications");
    // The bundle path goes through a symlink into ~/Applications, so it must be resolved before
    // the location check.
    QTest::newRow("link into home Applications") << QStringLiteral("link");
    // Points the machine-wide folder at a path that does not exist while ~/Applications stays
    // empty.
    QTest::newRow("no Applications folder at all") << QStringLiteral("nowhere");
}

// Each row changes one thing from the default Sandbox, which would otherwise offer the move. Every
// row must return Stay without showing a dialog or starting anything.
void TestMoveToApplications::noOfferWhereItBelongs()
{
    QFETCH(QString, where);
    Sandbox box;
    if (where == QLatin1String("suppressed")) {
        box.suppressed = true;
    } else if (where == QLatin1String("nowhere")) {
        box.environment.localApplicationsFolder = box.root.filePath(QStringLiteral("missing"));
    } else if (where == QLatin1String("link")) {
        QVERIFY(makeBundle(box.home + QStringLiteral("/Applications/Glimmerfold.app"), "there"));
        QVERIFY(QFile::link(box.home + QStringLiteral("/Applications"),
                            box.root.filePath(QStringLiteral("apps"))));
        // A real bundle exists at the link's target, created above, so only the path through the
        // link differs from the home Applications row.
        box.environment.bundlePath = box.root.filePath(QStringLiteral("apps/Glimmerfold.app"));
    } else {
        box.environment.bundlePath = box.root.filePath(where) + QStringLiteral("/Glimmerfold.app");
        QVERIFY(makeBundle(box.environment.bundlePath, "there"));
    }
    QCOMPARE(box.offer(), MoveOutcome::Stay);
    QVERIFY(box.presenter.offers.isEmpty());
    QVERIFY(box.started.isEmpty());
}

void TestMoveToApplications::destinationAndSentences_data()
{
    QTest::addColumn<QString>("homeApplications"); // "app", "empty" or "missing"
    QTest::addColumn<bool>("fromDownloads");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("informative");
    const QString home = QStringLiteral("Move to Applications folder in your Home folder?");
    const QString machine = QStringLiteral("Move to Applications folder?");
    // The informative text is a base sentence plus at most one addition. The Downloads sentence is
    // added for a writable destination reached from Downloads. The password note is added for an
    // unwritable one and takes the Downloads sentence's place even from Downloads.
    const QString offer =
        QStringLiteral("I can move myself to the Applications folder if you'd like.");
    const QString downloads =
        offer + QStringLiteral(" This will keep your Downloads folder uncluttered.");
    const QString password =
        offer + QStringLiteral(" Note that this will require an administrator password.");
    QTest::newRow("home holds an application")
        << QStringLiteral("app") << true << true << home << downloads;
    QTest::newRow("home Applications empty")
        << QStringLiteral("empty") << true << true << machine << downloads;
    QTest::newRow("home Applications missing")
        << QStringLiteral("missing") << true << true << machine << downloads;
    QTest::newRow("not from Downloads") << QStringLiteral("app") << false << true << home << offer;
    QTest::newRow("unwritable: password, not Downloads")
        << QStringLiteral("empty") << true << false << machine << password;
    QTest::newRow("unwritable, not from Downloads")
        << QStringLiteral("empty") << false << false << machine << password;
}

// First declines the offer and checks every text of the dialog. Then, for writable rows, a second
// Sandbox accepts, and the copy must land in the folder that the message refers to.
void TestMoveToApplications::destinationAndSentences()
{
    QFETCH(QString, homeApplications);
    QFETCH(bool, fromDownloads);
    QFETCH(bool, writable);
    QFETCH(QString, message);
    QFETCH(QString, informative);
    Sandbox box;
    if (homeApplications == QLatin1String("app"))
        box.populateHomeApplications();
    else if (homeApplications == QLatin1String("missing"))
        QVERIFY(QDir(box.home + QStringLiteral("/Applications")).removeRecursively());
    // Replacing the only Downloads folder with an unrelated path means the bundle no longer comes
    // from Downloads.
    if (!fromDownloads)
        box.environment.downloadsFolders = {box.root.filePath(QStringLiteral("elsewhere"))};
    // Marking opt unwritable selects the privileged route. These rows all leave ~/Applications
    // empty, so the destination stays opt.
    if (!writable)
        box.unwritable = {QFileInfo(box.opt).canonicalFilePath()};

    box.presenter.answer = {false, false};
    QCOMPARE(box.offer(), MoveOutcome::Stay);
    QCOMPARE(box.presenter.offers.size(), 1);
    const MoveOffer &shown = box.presenter.offers.first();
    QCOMPARE(shown.message, message);
    QCOMPARE(shown.informativeText, informative);
    QCOMPARE(shown.moveButton, QStringLiteral("Move to Applications Folder"));
    QCOMPARE(shown.doNotMoveButton, QStringLiteral("Do Not Move"));
    QVERIFY(!shown.suppressionText.isEmpty());

    // Accepted, the copy lands in the folder the message names.
    if (!writable)
        return;
    // A fresh Sandbox with default Downloads, so the accepted move starts from unchanged files.
    Sandbox moving;
    if (homeApplications == QLatin1String("app"))
        moving.populateHomeApplications();
    moving.presenter.answer = {true, false};
    QCOMPARE(moving.offer(), MoveOutcome::End);
    const QString folder = homeApplications == QLatin1String("app")
                               ? moving.home + QStringLiteral("/Applications")
                               : moving.opt;
    QCOMPARE(markerOf(folder + QStringLiteral("/Glimmerfold.app")), QByteArray("new"));
}

// Declining without the box leaves suppression off, so the second call shows the dialog again.
// Ticking the box calls suppress(), so the third call returns Stay without a dialog. That leaves
// two recorded offers and the bundle still in place.
void TestMoveToApplications::decliningRemembersOnlyWithTheCheckBox()
{
    Sandbox box;
    box.presenter.answer = {false, false};
    QCOMPARE(box.offer(), MoveOutcome::Stay);
    QVERIFY(!box.suppressed);
    // Asked again at the next start; this time the box is ticked.
    box.presenter.answer = {false, true};
    QCOMPARE(box.offer(), MoveOutcome::Stay);
    QVERIFY(box.suppressed);
    QCOMPARE(box.offer(), MoveOutcome::Stay);
    QCOMPARE(box.presenter.offers.size(), 2);
    QVERIFY(QFileInfo::exists(box.bundle));
    QVERIFY(box.started.isEmpty());
}

// Accepts a move into the writable opt. The copy keeps the marker, the execute bit and the
// symlink, and the source bundle is gone. Exactly one command is recorded: the relaunch script for
// process 4242 and the installed executable, compared as text.
void TestMoveToApplications::moveInstallsRemovesAndRelaunches()
{
    Sandbox box;
    box.presenter.answer = {true, false};
    QCOMPARE(box.offer(), MoveOutcome::End);
    const QString installed = box.opt + QStringLiteral("/Glimmerfold.app");
    QCOMPARE(markerOf(installed), QByteArray("new"));
    QVERIFY(QFileInfo(installed + QStringLiteral("/Contents/MacOS/Glimmerfold")).isExecutable());
    QCOMPARE(QFileInfo(installed + QStringLiteral("/Contents/Program")).symLinkTarget(),
             installed + QStringLiteral("/Contents/MacOS/Glimmerfold"));
    QVERIFY(!QFileInfo::exists(box.bundle));
    // Nothing is left beside the destination.
    QCOMPARE(QDir(box.opt).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Glimmerfold.app")});
    QVERIFY(box.presenter.failures.isEmpty());
    QCOMPARE(box.started.size(), 1);
    QCOMPARE(box.started.first(),
             (QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                          RelaunchScripts::relaunch(
                              4242, installed + QStringLiteral("/Contents/MacOS/Glimmerfold"))}));
}

// A copy marked "old" already sits in ~/Applications. After the move, the new copy holds its place
// and the old one is in the trash under the same name.
void TestMoveToApplications::earlierCopyGoesToTrashOnlyAfterTheSwap()
{
    Sandbox box;
    box.populateHomeApplications();
    const QString installed = box.home + QStringLiteral("/Applications/Glimmerfold.app");
    QVERIFY(makeBundle(installed, "old"));
    box.presenter.answer = {true, false};
    QCOMPARE(box.offer(), MoveOutcome::End);
    QCOMPARE(markerOf(installed), QByteArray("new"));
    QCOMPARE(markerOf(box.trashed(QStringLiteral("Glimmerfold.app"))), QByteArray("old"));
    QVERIFY(!QFileInfo::exists(box.bundle));
}

// The copy fails part-way. The old install must stay unchanged and the source must stay in
// Downloads. Nothing may go to the trash, ~/Applications must hold only its two original entries,
// and one failure alert must be shown with Stay as the outcome.
void TestMoveToApplications::failedCopyKeepsTheInstalledApplication()
{
    Sandbox box;
    box.populateHomeApplications();
    const QString installed = box.home + QStringLiteral("/Applications/Glimmerfold.app");
    QVERIFY(makeBundle(installed, "old"));
    // A named pipe cannot be copied, so the copy fails half-way.
    QVERIFY(mkfifo(QFile::encodeName(box.bundle + QStringLiteral("/Contents/zz-pipe")).constData(),
                   0600) == 0);
    box.presenter.answer = {true, false};
    QCOMPARE(box.offer(), MoveOutcome::Stay);
    QCOMPARE(box.presenter.failures,
             QStringList{QStringLiteral("Could not move to Applications folder")});
    QCOMPARE(markerOf(installed), QByteArray("old"));
    QCOMPARE(markerOf(box.bundle), QByteArray("new"));
    QVERIFY(!QFileInfo::exists(box.trashed(QStringLiteral("Glimmerfold.app"))));
    QCOMPARE(QDir(box.home + QStringLiteral("/Applications"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("Glimmerfold.app"), QStringLiteral("Other.app")}));
    QVERIFY(box.started.isEmpty());
}

// A copy of /bin/sleep, put in place of the installed program, keeps running for 30 seconds. With
// it running, the offer still ends with End but only brings the installed copy forward: neither
// marker changes and no relaunch is recorded.
void TestMoveToApplications::runningCopyIsBroughtForward()
{
    Sandbox box;
    const QString installed = box.opt + QStringLiteral("/Glimmerfold.app");
    QVERIFY(makeBundle(installed, "old"));
    // A real process whose program lies inside the installed copy.
    const QString program = installed + QStringLiteral("/Contents/MacOS/Glimmerfold");
    // QFile::copy does not overwrite an existing file, so the script written by makeBundle is
    // removed first.
    QFile::remove(program);
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QProcess running;
    running.start(program, {QStringLiteral("30")});
    QVERIFY(running.waitForStarted());

    box.presenter.answer = {true, false};
    QCOMPARE(box.offer(), MoveOutcome::End);
    // The process is stopped only after the offer, so it was running throughout the check.
    running.kill();
    running.waitForFinished();
    QCOMPARE(box.broughtForward, QStringList{installed});
    QCOMPARE(markerOf(installed), QByteArray("old"));
    QCOMPARE(markerOf(box.bundle), QByteArray("new"));
    QVERIFY(box.started.isEmpty());
}

void TestMoveToApplications::privilegedMoveRunsOneQuotedScript_data()
{
    QTest::addColumn<QString>("pkexecExit"); // empty: the person gives the password
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("failures");
    QTest::addColumn<QByteArray>("installed");
    // The rows feed the fake pkexec 126 for the dismissed dialog and 127 for refusal. Only refusal
    // shows a failure alert; dismissal stays silent.
    QTest::newRow("password given")
        << QString() << int(MoveOutcome::End) << QStringList() << QByteArray("new");
    QTest::newRow("dialog dismissed")
        << QStringLiteral("126") << int(MoveOutcome::Stay) << QStringList() << QByteArray("old");
    QTest::newRow("not authorised")
        << QStringLiteral("127") << int(MoveOutcome::Stay)
        << QStringList{QStringLiteral("Could not move to Applications folder")}
        << QByteArray("old");
}

// Makes opt unwritable so the move goes through the fake pkexec installed in FakeTools' folder. An
// "old" copy at the destination shows whether the install replaced it.
void TestMoveToApplications::privilegedMoveRunsOneQuotedScript()
{
    QFETCH(QString, pkexecExit);
    QFETCH(int, outcome);
    QFETCH(QStringList, failures);
    QFETCH(QByteArray, installed);
    Sandbox box;
    FakeTools tools;
    const QString record = box.root.filePath(QStringLiteral("pkexec.args"));
    installFakePkexec(tools, record);
    // Set in this process's environment so the fake pkexec, started as a child, inherits it. It is
    // cleared right after the offer so the next row starts clean.
    qputenv("PKEXEC_EXIT", pkexecExit.toUtf8());
    const QString destination = box.opt + QStringLiteral("/Glimmerfold.app");
    QVERIFY(makeBundle(destination, "old"));
    box.unwritable = {QFileInfo(box.opt).canonicalFilePath()};

    box.presenter.answer = {true, false};
    const MoveOutcome result = box.offer();
    qunsetenv("PKEXEC_EXIT");
    QCOMPARE(int(result), outcome);
    QCOMPARE(box.presenter.failures, failures);
    QCOMPARE(markerOf(destination), installed);
    // The source bundle is removed only when the install succeeded, and only then is a relaunch
    // recorded.
    QCOMPARE(QFileInfo::exists(box.bundle), installed != "new");
    QCOMPARE(box.started.size(), installed == "new" ? 1 : 0);
    // One password dialog for the whole install: a single shell script.
    const QList<QByteArray> arguments = readFile(record).split('\0');
    QCOMPARE(arguments.size(), 4); // three and the empty piece after the last NUL
    QCOMPARE(arguments.at(0), QByteArray("/bin/sh"));
    QCOMPARE(arguments.at(1), QByteArray("-c"));
    // The script must match privilegedScript for this pair of paths exactly, so the installer
    // builds one script for the pair.
    QCOMPARE(QString::fromUtf8(arguments.at(2)),
             BundleInstaller::privilegedScript(box.bundle, destination));
    // In every row only the bundle remains in opt, so a dismissed or refused run leaves no partial
    // copy beside it.
    QCOMPARE(QDir(box.opt).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Glimmerfold.app")});
}

// Calls installPrivileged directly, with source and destination folder names holding quotes, $,
// backquotes and a newline. The working folder is switched to the sandbox root, so a command that
// escaped its quotes, such as touch broke, would create its file there. Both the root and the home
// are then checked for that file.
void TestMoveToApplications::privilegedPathsCannotBreakOutOfTheirQuotes()
{
    Sandbox box;
    FakeTools tools;
    installFakePkexec(tools, box.root.filePath(QStringLiteral("pkexec.args")));
    const QString from = box.root.filePath(awkwardName) + QStringLiteral("/Glimmerfold.app");
    const QString folder = box.root.filePath(QStringLiteral("o'pt $x `y`\nz"));
    QVERIFY(makeBundle(from, "new"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(makeBundle(folder + QStringLiteral("/Glimmerfold.app"), "old"));
    // Saved so the test's working folder is restored even though the install ran from the sandbox
    // root.
    const QString work = QDir::currentPath();
    QVERIFY(QDir::setCurrent(box.root.path()));
    const BundleInstaller::Result result =
        BundleInstaller::installPrivileged(from, folder + QStringLiteral("/Glimmerfold.app"));
    QDir::setCurrent(work);
    QCOMPARE(result, BundleInstaller::Result::Installed);
    QCOMPARE(markerOf(folder + QStringLiteral("/Glimmerfold.app")), QByteArray("new"));
    QVERIFY(!QFileInfo::exists(box.root.filePath(QStringLiteral("broke"))));
    QVERIFY(!QFileInfo::exists(QDir::home().filePath(QStringLiteral("broke"))));
}

// The program lives in a folder with the awkward name. It writes "early" if the sleep process
// still exists when it starts, then always appends "late". The file must end up holding only
// "late", showing that the relaunch script waited for the process to exit before starting the
// program.
void TestMoveToApplications::relaunchWaitsForTheProcessToEnd()
{
    Sandbox box;
    QProcess waitedFor;
    waitedFor.start(QStringLiteral("/bin/sleep"), {QStringLiteral("1")});
    QVERIFY(waitedFor.waitForStarted());
    // The program notes whether the process it waited for was still there when it started.
    const QString program = box.root.filePath(awkwardName) + QStringLiteral("/Glimmerfold");
    const QByteArray started = QFile::encodeName(box.root.filePath(QStringLiteral("started")));
    QVERIFY(writeFile(program,
                      "#!/bin/sh\n/bin/kill -0 " + QByteArray::number(waitedFor.processId()) +
                          " 2>/dev/null && echo early > '" + started + "'\necho late >> '" +
                          started + "'\n",
                      true));
    // Started for real, unlike the Sandbox's startDetached hook, which only records.
    QVERIFY(QProcess::startDetached(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), RelaunchScripts::relaunch(waitedFor.processId(), program)}));
    QTRY_VERIFY_WITH_TIMEOUT(waitedFor.state() == QProcess::NotRunning, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(readFile(QString::fromUtf8(started)), QByteArray("late\n"), 5000);
}

// The bundle sits on a mount whose source is a loop device backed by an image. After the move, the
// copy is in opt and the original stays on the image. losetup is queried once with --json. Two
// detached commands are recorded, the second being the detach script.
void TestMoveToApplications::diskImageStaysAndIsDetachedLater()
{
    Sandbox box;
    FakeTools tools;
    const QString image = box.root.filePath(QStringLiteral("mnt/Glimmerfold 1.0"));
    box.environment.bundlePath = image + QStringLiteral("/Glimmerfold.app");
    QVERIFY(makeBundle(box.environment.bundlePath, "new"));
    // The canonical path is written so it matches however the bundle path resolves. Spaces are
    // escaped as \040, as mountinfo writes them.
    QByteArray mountPoint = QFile::encodeName(QFileInfo(image).canonicalFilePath());
    mountPoint.replace(" ", "\\040");
    QVERIFY(writeFile(box.environment.mountInfoPath, "21 1 0:20 / / rw - ext4 /dev/sda1 rw\n"
                                                     "50 21 7:2 / " +
                                                         mountPoint +
                                                         " ro,nosuid - iso9660 /dev/loop2 ro\n"));
    // The fake losetup prints this JSON, naming a backing file for /dev/loop2.
    tools.install(
        QStringLiteral("losetup"),
        R"({"loopdevices": [{"name": "/dev/loop2", "back-file": "/tmp/Glimmerfold.img"}]})");
    // The fake udisksctl prints nothing and only records its calls.
    tools.install(QStringLiteral("udisksctl"));

    box.presenter.answer = {true, false};
    QCOMPARE(box.offer(), MoveOutcome::End);
    QCOMPARE(markerOf(box.opt + QStringLiteral("/Glimmerfold.app")), QByteArray("new"));
    QCOMPARE(markerOf(box.environment.bundlePath), QByteArray("new"));
    QCOMPARE(tools.runsOf(QStringLiteral("losetup")),
             QList<QStringList>{{QStringLiteral("--json")}});
    QCOMPARE(box.started.size(), 2);
    const QStringList detach = box.started.at(1);
    QCOMPARE(detach.mid(0, 2), (QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c")}));

    // The detach script for real: the fake udisksctl is called five seconds later.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(QProcess::startDetached(detach.at(0), detach.mid(1)));
    // Allows up to 10 seconds for both udisksctl calls to arrive.
    QTRY_COMPARE_WITH_TIMEOUT(tools.runsOf(QStringLiteral("udisksctl")).size(), 2, 10000);
    // The lower bound of 4900 ms leaves room for timer granularity around the expected five-second
    // delay.
    QVERIFY2(clock.elapsed() >= 4900, qPrintable(QString::number(clock.elapsed())));
    QList<QStringList> runs = tools.runsOf(QStringLiteral("udisksctl"));
    // Sorted in descending order by subcommand, so the checks below do not depend on the order in
    // which the fake recorded the runs.
    std::sort(runs.begin(), runs.end(), [](const QStringList &a, const QStringList &b) {
        return a.first() > b.first(); // "unmount" before "loop-delete"
    });
    QCOMPARE(runs.at(0),
             (QStringList{QStringLiteral("unmount"), QStringLiteral("--no-user-interaction"),
                          QStringLiteral("-b"), QStringLiteral("/dev/loop2")}));
    QCOMPARE(runs.at(1),
             (QStringList{QStringLiteral("loop-delete"), QStringLiteral("--no-user-interaction"),
                          QStringLiteral("-b"), QStringLiteral("/dev/loop2")}));
}

QTEST_GUILESS_MAIN(TestMoveToApplications)
#include "tst_movetoapplications.moc"
