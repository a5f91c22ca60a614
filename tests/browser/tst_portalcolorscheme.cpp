/*
 * Tests PortalColorSchemeSource, which reads the desktop's colour scheme from a portal on the
 * session D-Bus. PortalOnBus registers a fake portal under the source's service name, answers the
 * read with a value wrapped in a chosen number of variants, and can emit SettingChanged. The tests
 * cover the first read, later changes, a portal that appears after the source, and QRVTheDarkSide
 * running callbacks as the scheme flips. Each test's fake portal leaves the bus on destruction,
 * and cleanup drains the bus's notices before the next test.
 */
#include "FakePortal.h"
#include "browser/appearance/QRVTheDarkSide.h"
#include "platform/ColorSchemeSource.h"
#include "platform/PortalColorSchemeSource.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

using platform::PortalColorSchemeSource;

namespace {

// The read timeout given to every source in these tests.
constexpr std::chrono::seconds readTimeout(10);

} // namespace

class TestPortalColorScheme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void withoutPortalTheSystemIsLight();
    void readsTheLookAtStart_data();
    void readsTheLookAtStart();
    void followsSettingChanged();
    void readsAPortalThatStartsLater();
    void drivesTheDarkSide();
};

void TestPortalColorScheme::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
}

void TestPortalColorScheme::cleanup()
{
    // Hear the bus's news of the fake portal coming and going before the next test starts:
    // a round trip through the bus puts them all in the queue, and they are handled right away.
    QDBusConnection::sessionBus().interface()->isServiceRegistered(
        PortalColorSchemeSource::serviceName());
    // Handles the queued name-owner notices now, so a source in the next test doesn't see the
    // previous portal leave.
    QCoreApplication::processEvents();
}

// With no fake portal registered, the source and the shared QRVTheDarkSide both report light.
void TestPortalColorScheme::withoutPortalTheSystemIsLight()
{
    const PortalColorSchemeSource source(QDBusConnection::sessionBus(), readTimeout);
    QVERIFY(!source.prefersDark());
    // The process's service reads the same desktop.
    QVERIFY(!browser::QRVTheDarkSide::shared().applicationIsOnTheDarkSide());
}

// Only the number 1, signed or unsigned, in one or two variant layers counts as dark. Zero, 2,
// other numbers, the text "1", eight layers of nesting and a missing setting all read as light.
void TestPortalColorScheme::readsTheLookAtStart_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("wraps");
    QTest::addColumn<bool>("dark");

    QTest::newRow("1 is dark, wrapped twice as the portal does") << QVariant(1u) << 2 << true;
    QTest::newRow("1 is dark, wrapped once") << QVariant(1u) << 1 << true;
    QTest::newRow("1 as a signed integer is dark") << QVariant(1) << 2 << true;
    QTest::newRow("0, no preference, is light") << QVariant(0u) << 2 << false;
    QTest::newRow("2 is light") << QVariant(2u) << 2 << false;
    QTest::newRow("an unknown number is light") << QVariant(7u) << 2 << false;
    QTest::newRow("a text \"1\" is light") << QVariant(QStringLiteral("1")) << 2 << false;
    QTest::newRow("nested too deep is light") << QVariant(1u) << 8 << false;
    QTest::newRow("the setting is missing: light") << QVariant() << 2 << false;
}

void TestPortalColorScheme::readsTheLookAtStart()
{
    QFETCH(QVariant, value);
    QFETCH(int, wraps);
    QFETCH(bool, dark);
    PortalOnBus portal(value, wraps);
    const PortalColorSchemeSource source(QDBusConnection::sessionBus(), readTimeout);
    QCOMPARE(source.prefersDark(), dark);
}

// Three signals are sent, but only the third is the colour-scheme key in the appearance namespace.
// So changed fires once, and by then the two earlier signals have been handled and ignored.
// Resending the same value still emits changed, and the value 2 turns it back to light.
void TestPortalColorScheme::followsSettingChanged()
{
    PortalOnBus portal(QVariant(0u));
    PortalColorSchemeSource source(QDBusConnection::sessionBus(), readTimeout);
    QSignalSpy changed(&source, &platform::ColorSchemeSource::changed);
    QVERIFY(!source.prefersDark());

    // Other settings are not the look; a change of the look follows them, so once it has arrived
    // the others have been seen and ignored.
    portal.emitSettingChanged(QStringLiteral("org.gnome.desktop.interface"),
                              PortalColorSchemeSource::colorSchemeKey(), QVariant(1u));
    portal.emitSettingChanged(PortalColorSchemeSource::appearanceNamespace(),
                              QStringLiteral("accent-color"), QVariant(1u));
    portal.emitSettingChanged(PortalColorSchemeSource::appearanceNamespace(),
                              PortalColorSchemeSource::colorSchemeKey(), QVariant(1u));
    QVERIFY(changed.wait());
    QCOMPARE(changed.size(), 1);
    QVERIFY(source.prefersDark());

    // The same value again is still a broadcast.
    portal.emitSettingChanged(PortalColorSchemeSource::appearanceNamespace(),
                              PortalColorSchemeSource::colorSchemeKey(), QVariant(1u));
    QTRY_COMPARE(changed.size(), 2);
    portal.emitSettingChanged(PortalColorSchemeSource::appearanceNamespace(),
                              PortalColorSchemeSource::colorSchemeKey(), QVariant(2u));
    QTRY_COMPARE(changed.size(), 3);
    QVERIFY(!source.prefersDark());
}

// The source starts with no portal, then notices the portal once it is registered, reads it, and
// emits changed.
void TestPortalColorScheme::readsAPortalThatStartsLater()
{
    PortalColorSchemeSource source(QDBusConnection::sessionBus(), readTimeout);
    QSignalSpy changed(&source, &platform::ColorSchemeSource::changed);
    QVERIFY(!source.prefersDark());

    PortalOnBus portal(QVariant(1u));
    QVERIFY(changed.wait());
    QVERIFY(source.prefersDark());
}

// With the portal dark, registering the welcome callback runs it straight away, while the outcast
// callback waits; switching to 2 (light) then runs the outcast callback.
void TestPortalColorScheme::drivesTheDarkSide()
{
    PortalOnBus portal(QVariant(1u));
    auto source =
        std::make_shared<PortalColorSchemeSource>(QDBusConnection::sessionBus(), readTimeout);
    browser::QRVTheDarkSide darkSide(source);
    QObject window;
    QStringList runs;
    darkSide.welcomeObject(
        &window, [&] { runs.append(QStringLiteral("dark")); }, true);
    darkSide.outcastObject(
        &window, [&] { runs.append(QStringLiteral("light")); }, true);
    QCOMPARE(runs, QStringList{QStringLiteral("dark")});

    portal.emitSettingChanged(PortalColorSchemeSource::appearanceNamespace(),
                              PortalColorSchemeSource::colorSchemeKey(), QVariant(2u));
    QTRY_COMPARE(runs, (QStringList{QStringLiteral("dark"), QStringLiteral("light")}));
}

// No widgets are needed, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestPortalColorScheme)
#include "tst_portalcolorscheme.moc"
