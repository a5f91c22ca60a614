/*
 * Checks how TYUpdateDetection compares the version remembered in UserDefaults with the running
 * version, and how UpgradePolicy reacts to each outcome. Each test gets a fresh temporary defaults
 * file, so nothing leaks between tests. runVersion models one application start: it builds a
 * detector, attaches the policy behind a RecordingDelegate, checks once and returns the logged
 * outcomes. The policy's index-clearing callback only counts calls, and RecordingAlertPresenter
 * captures the alert, so the tests can assert what happened and in which order relative to the
 * version being written.
 */
#include "RecordingAlertPresenter.h"

#include "browser/settings/TYUpdateDetection.h"
#include "browser/settings/TYUpdateDetectionDelegate.h"
#include "browser/settings/UpgradePolicy.h"
#include "browser/settings/UserDefaults.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace browser;

namespace {

// Logs every outcome of a check, then lets the upgrade policy act on it.
class RecordingDelegate final : public TYUpdateDetectionDelegate
{
public:
    // policy may be null; every callback then only logs and forwards nothing.
    explicit RecordingDelegate(TYUpdateDetectionDelegate *policy)
        : m_policy(policy)
    {}

    void userDidUpdateFrom(const QString &previousVersion, const QString &to) override
    {
        // Logs before forwarding, so the entry exists even if the policy reacts by calling back
        // into the detector; e.g. "updated 1.0.4 -> 1.1".
        log.append(QStringLiteral("updated %1 -> %2").arg(previousVersion, to));
        if (m_policy)
            m_policy->userDidUpdateFrom(previousVersion, to);
    }
    void userDidNotUpdate() override
    {
        log.append(QStringLiteral("not updated"));
        if (m_policy)
            m_policy->userDidNotUpdate();
    }
    void updateDetectionDidFail(const Error &error) override
    {
        // Domain and code are joined with one space, so a first run logs the detector's error
        // domain followed by " 0".
        log.append(QStringLiteral("failed %1 %2").arg(error.domain).arg(error.code));
        if (m_policy)
            m_policy->updateDetectionDidFail(error);
    }

    // Public so tests can compare the whole sequence of outcomes from one or more checks.
    QStringList log;

private:
    TYUpdateDetectionDelegate *m_policy;
};

} // namespace

class TestUpdateDetection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void oneRunOfTheCheck_data();
    void oneRunOfTheCheck();
    void firstRunRemembersSoTheNextReportsNoUpdate();
    void updateIsReportedOncePerRun();
    void downgradeThenUpgradeBackReportsNothing();
    void indexIsClearedBeforeTheUserIsTold();
    void checkWithoutDelegateStillRemembersAnUpdate();
    void rememberedVersionFollowsTheKey();
    void sharedDetectorUsesTheApplicationVersion();

private:
    // One start of the application at `version`: a detector with the upgrade policy, checked once.
    QStringList runVersion(const QString &version);

    // Owns the directory holding defaults.conf; recreated per test so each test starts with no
    // remembered version.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    RecordingAlertPresenter m_alerts;
    // Incremented by the policy's clear callback, so a value of 1 means the index was cleared
    // exactly once.
    int m_clears = 0;
};

void TestUpdateDetection::initTestCase()
{
    // Standard locations point at test directories, so nothing here reads or writes the user's
    // real settings.
    QStandardPaths::setTestModeEnabled(true);
}

void TestUpdateDetection::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(QStringLiteral("defaults.conf")));
    // Reassigned rather than kept, dropping alerts and any onAlert hook left by a previous test.
    m_alerts = RecordingAlertPresenter();
    m_clears = 0;
}

void TestUpdateDetection::cleanup()
{
    // The defaults object goes first because its file lives inside the temporary directory.
    m_defaults.reset();
    m_dir.reset();
}

QStringList TestUpdateDetection::runVersion(const QString &version)
{
    // The detector lives only for this call, as it would for one start; only the defaults persist
    // between calls.
    TYUpdateDetection detector(*m_defaults, version);
    UpgradePolicy policy(detector, m_alerts, [this] { ++m_clears; });
    RecordingDelegate delegate(&policy);
    // The delegate must be set before check(), otherwise the outcome reaches nobody and, on a
    // first run, nothing is written.
    detector.setDelegate(&delegate);
    detector.check();
    return delegate.log;
}

void TestUpdateDetection::oneRunOfTheCheck_data()
{
    // A null string means the key is never written; an empty string is stored as a real value,
    // which the last row relies on.
    QTest::addColumn<QString>("remembered"); // null: nothing remembered
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("rememberedAfter");
    QTest::addColumn<bool>("indexCleared");

    const QString upgradeAlert =
        QStringLiteral("upgradeDBTitle|upgradeDBInformation|upgradeDBButton");
    // With nothing remembered the check reports failure code 0, yet the version still ends up
    // stored because the policy is attached.
    QTest::newRow("first run fails and remembers")
        << QString() << "1.2.0"
        << "failed me.tessaly.TYCollection.TYUpdateDetection 0"
        << "1.2.0" << false;
    // The index is cleared when the previous version contains "1.0."; "1.0.4" does.
    QTest::newRow("update from 1.0.4 clears the index") << "1.0.4"
                                                        << "1.1"
                                                        << "updated 1.0.4 -> 1.1"
                                                        << "1.1" << true;
    // A substring match, not a prefix: "11.0.2" contains "1.0." starting at its second character.
    QTest::newRow("update from 11.0.2 also contains 1.0.") << "11.0.2"
                                                           << "12.0"
                                                           << "updated 11.0.2 -> 12.0"
                                                           << "12.0" << true;
    // "1.0" has no dot after "1.0", so the update is reported but the index is kept.
    QTest::newRow("update from 1.0 lacks the dot after 1.0") << "1.0"
                                                             << "1.1"
                                                             << "updated 1.0 -> 1.1"
                                                             << "1.1" << false;
    QTest::newRow("update from 1.1.0 keeps the index") << "1.1.0"
                                                       << "1.2.0"
                                                       << "updated 1.1.0 -> 1.2.0"
                                                       << "1.2.0" << false;
    QTest::newRow("same version") << "1.2.0"
                                  << "1.2.0"
                                  << "not updated"
                                  << "1.2.0" << false;
    // Running an older version is reported as no update and the stored 2.0.0 stays, so the higher
    // version wins.
    QTest::newRow("a downgrade keeps the higher version") << "2.0.0"
                                                          << "1.5.0"
                                                          << "not updated"
                                                          << "2.0.0" << false;
    // The empty previous version makes the log show two spaces before "->"; 1.0.0 is newer than
    // the implied 0.0.0.
    QTest::newRow("a remembered empty text counts as 0.0.0") << ""
                                                             << "1.0.0"
                                                             << "updated  -> 1.0.0"
                                                             << "1.0.0" << false;
}

void TestUpdateDetection::oneRunOfTheCheck()
{
    QFETCH(QString, remembered);
    QFETCH(QString, running);
    QFETCH(QString, outcome);
    QFETCH(QString, rememberedAfter);
    QFETCH(bool, indexCleared);

    // Only non-null texts are stored, so the first row really starts with the key absent.
    if (!remembered.isNull())
        m_defaults->setValue(QStringLiteral("prefsForAppVersion"), remembered);
    // Exactly one outcome per check: a list of one entry.
    QCOMPARE(runVersion(running), QStringList{outcome});
    QCOMPARE(m_defaults->stringForKey(QStringLiteral("prefsForAppVersion")), rememberedAfter);
    QCOMPARE(m_clears, indexCleared ? 1 : 0);
    // The alert text is the title, information and button keys joined by "|", expected once
    // exactly when the index was cleared.
    QCOMPARE(m_alerts.alerts, indexCleared
                                  ? QStringList{QStringLiteral(
                                        "upgradeDBTitle|upgradeDBInformation|upgradeDBButton")}
                                  : QStringList{});
}

// Proves that a first run stores the version, so the following start sees the same version instead
// of failing again.
void TestUpdateDetection::firstRunRemembersSoTheNextReportsNoUpdate()
{
    QCOMPARE(runVersion(QStringLiteral("1.0.4")),
             QStringList{QStringLiteral("failed me.tessaly.TYCollection.TYUpdateDetection 0")});
    // Writes the defaults to disk so the new UserDefaults below can read them.
    QVERIFY(m_defaults->synchronize());

    // The next start reads the file afresh.
    m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(QStringLiteral("defaults.conf")));
    // The reopened file holds 1.0.4, so the same version is now reported as no update and nothing
    // is cleared.
    QCOMPARE(runVersion(QStringLiteral("1.0.4")), QStringList{QStringLiteral("not updated")});
    QCOMPARE(m_clears, 0);
}

void TestUpdateDetection::updateIsReportedOncePerRun()
{
    m_defaults->setValue(QStringLiteral("prefsForAppVersion"), QStringLiteral("1.0.4"));
    TYUpdateDetection detector(*m_defaults, QStringLiteral("1.1.0"));
    UpgradePolicy policy(detector, m_alerts, [this] { ++m_clears; });
    RecordingDelegate delegate(&policy);
    detector.setDelegate(&delegate);

    // The start completes twice in one run (after launch, and when the introduction closes).
    detector.check();
    // The first check already stored 1.1.0, so the second sees the same version; the policy must
    // not clear or alert twice.
    detector.check();
    QCOMPARE(delegate.log, (QStringList{QStringLiteral("updated 1.0.4 -> 1.1.0"),
                                        QStringLiteral("not updated")}));
    QCOMPARE(m_clears, 1);
    QCOMPARE(m_alerts.alerts.size(), 1);
}

void TestUpdateDetection::downgradeThenUpgradeBackReportsNothing()
{
    m_defaults->setValue(QStringLiteral("prefsForAppVersion"), QStringLiteral("2.0.0"));
    // The downgrade leaves 2.0.0 stored, so going back to 2.0.0 is the same version and reports
    // nothing.
    QCOMPARE(runVersion(QStringLiteral("1.0.5")), QStringList{QStringLiteral("not updated")});
    QCOMPARE(runVersion(QStringLiteral("2.0.0")), QStringList{QStringLiteral("not updated")});
    // Only a version above the highest one seen counts as an update, and it reports from that
    // highest version.
    QCOMPARE(runVersion(QStringLiteral("2.0.1")),
             QStringList{QStringLiteral("updated 2.0.0 -> 2.0.1")});
}

void TestUpdateDetection::indexIsClearedBeforeTheUserIsTold()
{
    m_defaults->setValue(QStringLiteral("prefsForAppVersion"), QStringLiteral("1.0.2"));
    int clearsWhenAlerted = -1;
    QString rememberedWhenAlerted;
    // Captures the clear count and the stored version at the moment the alert is shown, to prove
    // the order of steps.
    m_alerts.onAlert = [&] {
        clearsWhenAlerted = m_clears;
        rememberedWhenAlerted = m_defaults->stringForKey(QStringLiteral("prefsForAppVersion"));
    };
    runVersion(QStringLiteral("1.1.0"));
    // The index was already cleared when the alert appeared.
    QCOMPARE(clearsWhenAlerted, 1);
    // The new version is remembered after the policy has acted.
    QCOMPARE(rememberedWhenAlerted, QStringLiteral("1.0.2"));
    QCOMPARE(m_defaults->stringForKey(QStringLiteral("prefsForAppVersion")),
             QStringLiteral("1.1.0"));
}

void TestUpdateDetection::checkWithoutDelegateStillRemembersAnUpdate()
{
    TYUpdateDetection detector(*m_defaults, QStringLiteral("3.0"));
    detector.check(); // nothing remembered, nobody told: nothing written
    // An invalid QVariant shows the key was never written, not merely written empty.
    QVERIFY(!m_defaults->objectForKey(QStringLiteral("prefsForAppVersion")).isValid());
    m_defaults->setValue(QStringLiteral("prefsForAppVersion"), QStringLiteral("2.0"));
    // Now the remembered 2.0 is older than 3.0; the new version is stored even with no delegate to
    // tell.
    detector.check();
    QCOMPARE(m_defaults->stringForKey(QStringLiteral("prefsForAppVersion")), QStringLiteral("3.0"));
}

void TestUpdateDetection::rememberedVersionFollowsTheKey()
{
    TYUpdateDetection detector(*m_defaults, QStringLiteral("1.5"));
    QCOMPARE(detector.appVersionPrefKey(), QStringLiteral("prefsForAppVersion"));
    // Reading and writing both follow the key set here.
    detector.setAppVersionPrefKey(QStringLiteral("otherVersionKey"));
    // Stores the running version, 1.5, under the current key at once, without a check.
    detector.writeVersion();
    QCOMPARE(m_defaults->stringForKey(QStringLiteral("otherVersionKey")), QStringLiteral("1.5"));
    // The default key stays untouched once the key is changed.
    QVERIFY(!m_defaults->objectForKey(QStringLiteral("prefsForAppVersion")).isValid());
}

void TestUpdateDetection::sharedDetectorUsesTheApplicationVersion()
{
    // The shared detector takes its version from the application version set in main.
    QCOMPARE(TYUpdateDetection::sharedInstance().currentVersion(), QStringLiteral("4.5.6"));
    // Equal addresses: every call returns one and the same object.
    QCOMPARE(&TYUpdateDetection::sharedInstance(), &TYUpdateDetection::sharedInstance());
    QCOMPARE(TYUpdateDetection::sharedInstance().appVersionPrefKey(),
             QStringLiteral("prefsForAppVersion"));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Set before the tests run so the shared detector can read 4.5.6 when it is first used.
    QCoreApplication::setApplicationVersion(QStringLiteral("4.5.6"));
    TestUpdateDetection test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updatedetection.moc"
