/*
 * Starts two copies of the persistence helper in save mode on one temporary database file and
 * waits for both to finish. The test then reads the file through its own connection. Each helper
 * opens, saves and closes the shared store once per record, so the two processes compete for the
 * file on every pass. The checks are: keys run 1 to 2n with no gap or repeat, every tagged name
 * arrived, and the counter ends at 2n.
 */
#include "common/TestDatabase.h"

#include <QProcess>
#include <QSet>
#include <QTest>

// Two processes saving new records into one database at the same moment, pass after pass: every
// record gets its own key and none is lost.
class TestConcurrentSave : public QObject
{
    Q_OBJECT

private slots:
    void twoProcessesNeverShareAKey();
};

void TestConcurrentSave::twoProcessesNeverShareAKey()
{
    TestDatabase db;
    const int perProcess = 150;
    QProcess first;
    QProcess second;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(
        QStringLiteral(PERSISTENCE_HELPER),
        {QStringLiteral("save"), db.path(), QString::number(perProcess), QStringLiteral("first")});
    second.start(
        QStringLiteral(PERSISTENCE_HELPER),
        {QStringLiteral("save"), db.path(), QString::number(perProcess), QStringLiteral("second")});
    // Each helper gets four minutes, since it makes 150 separate open, save and close passes
    // against a lock shared with the other process.
    QVERIFY(first.waitForFinished(240000));
    QVERIFY(second.waitForFinished(240000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);

    // Rows come back from TestDatabase::query as "pk|name" and are ordered by key, so position i
    // must hold key i+1; with 150 per process that is 1 to 300.
    const QStringList rows = db.query(QStringLiteral("SELECT pk, name FROM test_item ORDER BY pk"));
    QCOMPARE(rows.size(), 2 * perProcess);
    QSet<QString> names;
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList columns = rows.at(i).split(QLatin1Char('|'));
        QCOMPARE(columns.at(0).toInt(), i + 1); // keys 1..2n, each once
        names.insert(columns.at(1));
    }
    for (int i = 0; i < perProcess; ++i) {
        QVERIFY(names.contains(QStringLiteral("first-%1").arg(i)));
        QVERIFY(names.contains(QStringLiteral("second-%1").arg(i)));
    }
    QCOMPARE(db.scalar(QStringLiteral("SELECT seq FROM SQLITESEQUENCE")),
             QString::number(2 * perProcess));
}

QTEST_GUILESS_MAIN(TestConcurrentSave)
#include "tst_concurrentsave.moc"
