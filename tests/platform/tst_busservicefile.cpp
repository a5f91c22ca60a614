// The session bus's service file for the browser's bus name: a real bus reads it and starts the
// program it names, whatever characters the program's path holds.
#include "platform/DesktopIntegration.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestBusServiceFile : public QObject
{
    Q_OBJECT

private slots:
    void busStartsTheNamedProgram_data();
    void busStartsTheNamedProgram();
};

void TestBusServiceFile::busStartsTheNamedProgram_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::newRow("plain") << QStringLiteral("Glimmerfold.app");
    QTest::newRow("space") << QStringLiteral("My Apps");
    QTest::newRow("quote") << QStringLiteral("Tessa's apps");
    // Each row puts characters that need care in a service file into the program's folder name.
    QTest::newRow("backslash") << QStringLiteral("back\\slash");
    QTest::newRow("double quote and dollar") << QStringLiteral("\"$HOME\"");
}

void TestBusServiceFile::busStartsTheNamedProgram()
{
    QFETCH(QString, folderName);
    // Skipped rather than failed where the tool that starts a private bus is absent.
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty())
        QSKIP("dbus-run-session is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString marker = dir.filePath(QStringLiteral("started"));
    const QString program = dir.filePath(folderName + QStringLiteral("/Glimmerfold"));
    QVERIFY(QDir().mkpath(QFileInfo(program).absolutePath()));
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script writes $0, its own path as the bus invoked it, into the marker. The final
    // comparison therefore checks that the bus received the exact path.
    script.write("#!/bin/sh\necho \"$0\" > \"" + QFile::encodeName(marker) + "\"\n");
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));

    const QString services = dir.filePath(QStringLiteral("services"));
    QVERIFY(QDir().mkpath(services));
    QFile service(services + QStringLiteral("/me.tessaly.glimmerfold.service"));
    QVERIFY(service.open(QIODevice::WriteOnly));
    service.write(platform::DesktopIntegration::busServiceText(
                      QStringLiteral("me.tessaly.glimmerfold"), program)
                      .toUtf8());
    service.close();
    QFile config(dir.filePath(QStringLiteral("bus.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // A minimal private session bus. It listens in /tmp, looks for services only in this temporary
    // folder and allows everything. The folder path is HTML-escaped because it sits inside XML.
    config.write(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
        "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
        "<auth>EXTERNAL</auth><servicedir>" +
        services.toHtmlEscaped().toUtf8() +
        "</servicedir><policy context=\"default\"><allow send_destination=\"*\" "
        "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
        "</busconfig>\n");
    config.close();

    QProcess bus;
    bus.setProcessChannelMode(QProcess::MergedChannels);
    // dbus-run-session starts the bus, runs dbus-send inside it, and exits when dbus-send does.
    // StartServiceByName asks the bus to activate the name, which makes it launch the program
    // named in the service file.
    bus.start(
        QStringLiteral("dbus-run-session"),
        {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--"),
         QStringLiteral("dbus-send"), QStringLiteral("--session"), QStringLiteral("--print-reply"),
         // The program claims no name, so the bus would wait its whole activation time.
         QStringLiteral("--reply-timeout=3000"), QStringLiteral("--dest=org.freedesktop.DBus"),
         QStringLiteral("/org/freedesktop/DBus"),
         QStringLiteral("org.freedesktop.DBus.StartServiceByName"),
         QStringLiteral("string:me.tessaly.glimmerfold"), QStringLiteral("uint32:0")});
    // The merged output serves only as the failure message. The reply itself is not checked, since
    // the program never claims the name.
    QVERIFY(bus.waitForFinished(30000));
    const QString output = QString::fromUtf8(bus.readAll());
    // Polls because the program may still be starting after dbus-send has returned.
    QTRY_VERIFY2(QFile::exists(marker), qPrintable(output));
    QFile started(marker);
    QVERIFY(started.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(started.readAll()).trimmed(), program);
}

QTEST_GUILESS_MAIN(TestBusServiceFile)
#include "tst_busservicefile.moc"
