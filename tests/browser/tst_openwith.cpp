// Opening photos with installed applications through GIO, against desktop entries of the test's
// own in a private data folder: their programs are recording scripts.
#include "common/FakeTools.h"

#include "browser/sharemenu/TYOpenWithAppMenu.h"
#include "platform/ApplicationRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace browser;

namespace {

// The private folders, made before GIO or Qt read the XDG variables.
struct Desktop
{
    QTemporaryDir root;
    FakeTools tools;

    QString path(const QString &relative) const { return root.filePath(relative); }

    // Appends the given keys after a shared group header and Type line in data/applications,
    // creating the folder first. An unwritable entry ends the run, since every test relies on
    // these files.
    void writeEntry(const QString &id, const QByteArray &body) const
    {
        QDir().mkpath(path(QStringLiteral("data/applications")));
        QFile entry(path(QStringLiteral("data/applications/") + id));
        if (!entry.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(entry.fileName()));
        entry.write("[Desktop Entry]\nType=Application\n" + body);
    }

    // Each Exec runs the same recording tool with a first word naming its entry, so a recorded run
    // shows which entry launched it. %f passes one file per launch, while %F and %U pass a list.
    Desktop()
    {
        tools.install(QStringLiteral("record"));
        const QByteArray record = QFile::encodeName(QDir(tools.folder()).filePath("record"));
        writeEntry(QStringLiteral("gf-one.desktop"),
                   "Name=One At A Time\nExec=" + record + " one %f\nMimeType=image/jpeg;\n");
        writeEntry(QStringLiteral("gf-many.desktop"),
                   "Name=Many Viewer\nExec=" + record + " many %F\nMimeType=image/jpeg;\n");
        // Another entry running the same command.
        writeEntry(QStringLiteral("gf-many-again.desktop"),
                   "Name=Many Viewer Again\nExec=" + record + " many %U\nMimeType=image/jpeg;\n");
        // The text editor appears in the full list but never in the photo menu, and the NoDisplay
        // entry appears in neither.
        writeEntry(QStringLiteral("gf-text.desktop"),
                   "Name=Text Editor\nExec=" + record + " text %f\nMimeType=text/plain;\n");
        writeEntry(QStringLiteral("gf-hidden.desktop"),
                   "Name=Hidden Helper\nNoDisplay=true\nExec=" + record + " hidden %f\n");
        QDir().mkpath(path(QStringLiteral("config")));
        QFile mimeApps(path(QStringLiteral("config/mimeapps.list")));
        if (!mimeApps.open(QIODevice::WriteOnly))
            qFatal("cannot write mimeapps.list");
        // Makes gf-one.desktop the JPEG default, which the menu test expects first.
        mimeApps.write("[Default Applications]\nimage/jpeg=gf-one.desktop\n");
        mimeApps.close();
        // GIO finds the applications of a type through the folder's cache.
        if (QProcess::execute(QStringLiteral("/usr/bin/update-desktop-database"),
                              {path(QStringLiteral("data/applications"))}) != 0)
            qFatal("update-desktop-database failed");
        // No system applications, but the system's file types.
        QDir().mkpath(path(QStringLiteral("system")));
        QFile::link(QStringLiteral("/usr/share/mime"), path(QStringLiteral("system/mime")));
        // The XDG variables are set here, before QApplication or GIO read them.
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(path(QStringLiteral("system"))));
    }
};

// Points at the Desktop in main's frame, which lives for the whole test run.
Desktop *desktop = nullptr;

} // namespace

class TestOpenWith : public QObject
{
    Q_OBJECT

private slots:
    void photoTypeListsTheDefaultFirstAndEachApplicationOnce();
    void choosingAnApplicationOpensEveryPhoto_data();
    void choosingAnApplicationOpensEveryPhoto();
    void chooserListsWhatTheDesktopShows();

private:
    QStringList photos();
};

// Writes two small JPEGs to the same two paths on every call, so each test gets identical file
// names, one ending .JPG and one .jpg.
QStringList TestOpenWith::photos()
{
    // Names a shell would act on: only ever data here.
    QStringList paths;
    const QDir folder(desktop->path(QStringLiteral("photos")));
    folder.mkpath(QStringLiteral("."));
    for (const QString &name :
         {QStringLiteral("IMG 1 $(touch pwned).JPG"), QStringLiteral("it's;2 `touch pwned`.jpg")}) {
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = folder.filePath(name);
        if (!image.save(path, "JPEG"))
            qFatal("cannot write %s", qPrintable(path));
        paths << path;
    }
    return paths;
}

// The menu holds three items: the default, one item for both Many Viewer entries since they run
// the same command, and the chooser item. Either Many Viewer name is accepted, and a failure
// prints every name.
void TestOpenWith::photoTypeListsTheDefaultFirstAndEachApplicationOnce()
{
    const auto registry = platform::ApplicationRegistry::create();
    const QStringList paths = photos();
    const QList<platform::ApplicationInfo> answer = registry->applicationsForFile(paths.first());
    QVERIFY(!answer.isEmpty());
    QCOMPARE(answer.first().id, QStringLiteral("gf-one.desktop"));
    QCOMPARE(answer.first().path,
             desktop->path(QStringLiteral("data/applications/gf-one.desktop")));

    TYOpenWithAppMenu menu(*registry,
                           {QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1])});
    QStringList names;
    for (const QAction *item : menu.actions())
        names << item->text();
    QCOMPARE(names.size(), 3);
    QCOMPARE(names.first(), QStringLiteral("One At A Time"));
    QVERIFY2(names[1] == QLatin1String("Many Viewer") ||
                 names[1] == QLatin1String("Many Viewer Again"),
             qPrintable(names.join(QLatin1Char(','))));
    QCOMPARE(names.last(), QStringLiteral("Other Application…"));
}

void TestOpenWith::choosingAnApplicationOpensEveryPhoto_data()
{
    QTest::addColumn<QString>("application");
    QTest::addColumn<int>("launches");
    QTest::newRow("takes several files: one launch") << QStringLiteral("Many Viewer") << 1;
    QTest::newRow("takes one file: one launch per photo") << QStringLiteral("One At A Time") << 2;
}

void TestOpenWith::choosingAnApplicationOpensEveryPhoto()
{
    QFETCH(QString, application);
    QFETCH(int, launches);
    const auto registry = platform::ApplicationRegistry::create();
    const QStringList paths = photos();
    TYOpenWithAppMenu menu(*registry,
                           {QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1])});
    QAction *item = nullptr;
    // Keeps the last action whose text starts with the row's name.
    for (QAction *candidate : menu.actions()) {
        if (candidate->text().startsWith(application))
            item = candidate;
    }
    QVERIFY(item);
    // Earlier rows' runs remain recorded, so the count is taken first and the asynchronous launch
    // is awaited with QTRY.
    const qsizetype before = desktop->tools.runsOf(QStringLiteral("record")).size();
    item->trigger();
    QTRY_COMPARE(desktop->tools.runsOf(QStringLiteral("record")).size(), before + launches);

    QStringList opened;
    const QList<QStringList> runs = desktop->tools.runsOf(QStringLiteral("record"));
    // Filtering on the mode word isolates this row. A "many" run holds the word and both paths,
    // while each "one" run holds the word and one path.
    for (const QStringList &run : runs.mid(0)) {
        const QString mode = launches == 1 ? QStringLiteral("many") : QStringLiteral("one");
        if (run.value(0) != mode)
            continue;
        QCOMPARE(run.size(), launches == 1 ? 3 : 2);
        opened << run.mid(1);
    }
    opened.sort();
    QStringList expected = paths;
    expected.sort();
    QCOMPARE(opened, expected);
    // No file may be created by the command substitution or backticks in the photo names.
    QVERIFY(!QFile::exists(QStringLiteral("pwned")));
    QVERIFY(!QFile::exists(desktop->path(QStringLiteral("photos/pwned"))));
}

// Lists the four visible private entries in name order and nothing from the system folder, which
// holds only MIME data.
void TestOpenWith::chooserListsWhatTheDesktopShows()
{
    const auto registry = platform::ApplicationRegistry::create();
    QStringList names;
    for (const platform::ApplicationInfo &application : registry->allApplications())
        names << application.name;
    QCOMPARE(names,
             (QStringList{"Many Viewer", "Many Viewer Again", "One At A Time", "Text Editor"}));
}

int main(int argc, char **argv)
{
    // Built before QApplication so that the environment is ready when Qt and GIO start.
    Desktop privateDesktop;
    desktop = &privateDesktop;
    QApplication app(argc, argv);
    TestOpenWith test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_openwith.moc"
