/*
 * Tests the notification bus, in which NotificationBasedActor participants post integer codes
 * through a NotificationCenter. A subscriber hears each code as a notification whose name is built
 * from that code. RecordingActor logs every delivery as "<name>:<code>" into a shared list, so
 * each test can compare which deliveries happened and in what order. Its whileHandling hook lets a
 * test cancel, destroy, subscribe or post in the middle of a delivery. Every test but the last
 * creates a private center; the last relies on NotificationCenter::defaultCenter().
 */
#include "browser/bus/EventCode.h"
#include "browser/bus/NotificationBasedActor.h"
#include "browser/bus/NotificationCenter.h"

#include <QTest>
#include <QUrl>

#include <limits>
#include <memory>

using namespace browser;

namespace {

// A participant that logs "<name>:<code>" for every event it hears, and keeps the last object.
class RecordingActor : public NotificationBasedActor
{
public:
    // When center is left null, the actor works on the process-wide center, as
    // defaultCenterServesTheProcess expects.
    RecordingActor(QString name, QStringList &log, NotificationCenter *center = nullptr)
        : NotificationBasedActor(center)
        , m_name(std::move(name))
        , m_log(log)
    {}

    // Overwritten on every delivery. When a post carries no object, it becomes an invalid
    // QVariant.
    QVariant lastObject;
    // Called after the log entry is written, so the current delivery is always logged before any
    // change the hook makes.
    std::function<void()> whileHandling;

protected:
    // Called for codes subscribed with subscribe(code) and no handler.
    void notification(qint32 code, const QVariant &object) override
    {
        m_log.append(m_name + u':' + QString::number(code));
        lastObject = object;
        if (whileHandling)
            whileHandling();
    }

private:
    QString m_name;
    // Held by reference, so the list must outlive the actor; each test declares its log before its
    // actors.
    QStringList &m_log;
};

} // namespace

class TestEventBus : public QObject
{
    Q_OBJECT

private slots:
    void notificationNameCarriesTheCode_data();
    void notificationNameCarriesTheCode();
    void postWithoutObjectAttachesNoPayload();
    void postWithObjectCarriesItUnderItsKey();
    void subscribersHearInRegistrationOrderBeforePostReturns();
    void codeNobodySubscribesToHasNoEffect();
    void cancelledParticipantHearsNothingMore();
    void destroyedParticipantIsNeverCalled();
    void changesDuringDeliveryAreSafe_data();
    void changesDuringDeliveryAreSafe();
    void defaultCenterServesTheProcess();
};

void TestEventBus::notificationNameCarriesTheCode_data()
{
    QTest::addColumn<qint32>("code");
    QTest::addColumn<QString>("name");
    // The name is a fixed prefix followed by the decimal code, with a sign and no padding. For
    // example, 11 gives "...11", and the minimum qint32 gives "...-2147483648".
    QTest::newRow("next photo, 0")
        << qint32(ShowNextPhoto) << QStringLiteral("NotificationBasedActorNotification0");
    QTest::newRow("reset, 7") << qint32(AskToResetApplication)
                              << QStringLiteral("NotificationBasedActorNotification7");
    QTest::newRow("hide photos, 11, two digits")
        << qint32(HidePhotos) << QStringLiteral("NotificationBasedActorNotification11");
    QTest::newRow("negative") << qint32(-3)
                              << QStringLiteral("NotificationBasedActorNotification-3");
    QTest::newRow("largest") << std::numeric_limits<qint32>::max()
                             << QStringLiteral("NotificationBasedActorNotification2147483647");
    QTest::newRow("smallest") << std::numeric_limits<qint32>::min()
                              << QStringLiteral("NotificationBasedActorNotification-2147483648");
}

void TestEventBus::notificationNameCarriesTheCode()
{
    QFETCH(qint32, code);
    QFETCH(QString, name);
    QCOMPARE(NotificationBasedActor::notificationNameForCode(code), name);

    // The receiving side reads the same code back from the name.
    NotificationCenter center;
    QStringList log;
    RecordingActor poster(QStringLiteral("poster"), log, &center);
    RecordingActor subscriber(QStringLiteral("s"), log, &center);
    QString heardName;
    // A raw observer on the built name confirms that the posted notification really carries that
    // name; &log only serves as an observer key. This observer logs nothing, so the log holds only
    // the subscriber's entry.
    center.addObserver(&log, name, [&](const Notification &n) { heardName = n.name; });
    subscriber.subscribe(code);
    poster.post(code);
    QCOMPARE(heardName, name);
    QCOMPARE(log, QStringList{QStringLiteral("s:") + QString::number(code)});
}

void TestEventBus::postWithoutObjectAttachesNoPayload()
{
    NotificationCenter center;
    QStringList log;
    RecordingActor poster(QStringLiteral("poster"), log, &center);
    RecordingActor subscriber(QStringLiteral("s"), log, &center);
    // The value is preset, so the test can show that a post without an object clears it.
    subscriber.lastObject = QStringLiteral("stale");
    std::optional<Notification> seen;
    subscriber.subscribe(ClosePreview);
    // The same code is subscribed twice, once through notification() and once with a handler, and
    // the test expects both to be kept and both to run.
    subscriber.subscribe(ClosePreview, [&](const Notification &n) { seen = n; });

    poster.post(ClosePreview);

    QVERIFY(seen);
    QVERIFY(!seen->userInfo.has_value());
    // The sender is the poster's NotificationBasedActor base address, compared as const void*.
    QCOMPARE(seen->sender,
             static_cast<const void *>(static_cast<NotificationBasedActor *>(&poster)));
    QVERIFY(!subscriber.lastObject.isValid());
}

void TestEventBus::postWithObjectCarriesItUnderItsKey()
{
    NotificationCenter center;
    QStringList log;
    RecordingActor poster(QStringLiteral("poster"), log, &center);
    RecordingActor subscriber(QStringLiteral("s"), log, &center);
    std::optional<Notification> seen;
    subscriber.subscribe(HidePhotos);
    subscriber.subscribe(HidePhotos, [&](const Notification &n) { seen = n; });
    const QList<QUrl> photos{QUrl::fromLocalFile(QStringLiteral("/photos/a/IMG_1.JPG")),
                             QUrl::fromLocalFile(QStringLiteral("/photos/b/IMG_2.PNG"))};

    poster.post(HidePhotos, QVariant::fromValue(photos));

    QVERIFY(seen && seen->userInfo);
    // The object travels wrapped in userInfo under a single "NotificationObject" key, and
    // notification() receives it unwrapped.
    QCOMPARE(seen->userInfo->keys(), QStringList{QStringLiteral("NotificationObject")});
    QCOMPARE(subscriber.lastObject.value<QList<QUrl>>(), photos);
    // Only one entry, because the handler subscription does not log; the code for HidePhotos is
    // 11.
    QCOMPARE(log, QStringList{QStringLiteral("s:11")});
}

void TestEventBus::subscribersHearInRegistrationOrderBeforePostReturns()
{
    NotificationCenter center;
    QStringList log;
    RecordingActor poster(QStringLiteral("poster"), log, &center);
    RecordingActor first(QStringLiteral("first"), log, &center);
    RecordingActor second(QStringLiteral("second"), log, &center);
    RecordingActor third(QStringLiteral("third"), log, &center);
    third.subscribe(ShowNextPhoto);
    first.subscribe(ShowNextPhoto);
    second.subscribe(ShowNextPhoto);
    second.subscribe(ShowPreviousPhoto);

    // The log is checked right after post, so delivery must be synchronous. The order third,
    // first, second follows subscription, not construction. second's extra subscription to another
    // code adds no delivery here.
    poster.post(ShowNextPhoto);
    QCOMPARE(log, (QStringList{QStringLiteral("third:0"), QStringLiteral("first:0"),
                               QStringLiteral("second:0")}));
    log.clear();
    poster.post(ShowPreviousPhoto);
    QCOMPARE(log, QStringList{QStringLiteral("second:1")});
}

void TestEventBus::codeNobodySubscribesToHasNoEffect()
{
    NotificationCenter center;
    QStringList log;
    RecordingActor poster(QStringLiteral("poster"), log, &center);
    RecordingActor subscriber(QStringLiteral("s"), log, &center);
    // Every code from 0 to 11 except 6 and 10 is subscribed, so posting 6, 10 and 12 must reach
    // nobody.
    for (qint32 code = 0; code <= 11; ++code) {
        if (code != 6 && code != 10)
            subscriber.subscribe(code);
    }
    poster.post(6);
    poster.post(10);
    poster.post(12);
    QVERIFY(log.isEmpty());
}

void TestEventBus::cancelledParticipantHearsNothingMore()
{
    NotificationCenter center;
    QStringList log;
    RecordingActor poster(QStringLiteral("poster"), log, &center);
    RecordingActor leaving(QStringLiteral("leaving"), log, &center);
    RecordingActor staying(QStringLiteral("staying"), log, &center);
    leaving.subscribe(ShowNextPhoto);
    leaving.subscribe(ClosePreview, [&](const Notification &) { log.append(QStringLiteral("x")); });
    staying.subscribe(ShowNextPhoto);

    // Removes both kinds of subscription: the ClosePreview handler stays silent, and the
    // per-observer count falls to zero.
    leaving.cancelSubscriptions();
    poster.post(ShowNextPhoto);
    poster.post(ClosePreview);

    QCOMPARE(log, QStringList{QStringLiteral("staying:0")});
    QCOMPARE(center.observationCount(&leaving), 0);
}

void TestEventBus::destroyedParticipantIsNeverCalled()
{
    NotificationCenter center;
    QStringList log;
    RecordingActor poster(QStringLiteral("poster"), log, &center);
    {
        RecordingActor shortLived(QStringLiteral("gone"), log, &center);
        shortLived.subscribe(OpenPreview);
        shortLived.subscribe(OpenPreview,
                             [&](const Notification &) { log.append(QStringLiteral("x")); });
    }
    // Destruction alone removes the subscriptions, and the poster never subscribed, so the count
    // for the whole center is zero.
    QCOMPARE(center.observationCount(), 0);
    poster.post(OpenPreview);
    QVERIFY(log.isEmpty());
}

void TestEventBus::changesDuringDeliveryAreSafe_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("firstPost");
    QTest::addColumn<QStringList>("secondPost");
    // Traced example for the "cancel self" row: a hears the first post and then cancels; b still
    // hears that same post, and the second post reaches only b. The "subscribe newcomer" row
    // expects a subscriber added during delivery to be heard only from the next post. The "post
    // nested" row expects the nested code to reach b before the outer post resumes.
    QTest::newRow("a handler cancels a later subscriber")
        << QStringLiteral("cancel later") << QStringList{QStringLiteral("a:0")}
        << QStringList{QStringLiteral("a:0")};
    QTest::newRow("a handler destroys a later subscriber")
        << QStringLiteral("destroy later") << QStringList{QStringLiteral("a:0")}
        << QStringList{QStringLiteral("a:0")};
    QTest::newRow("a handler cancels itself")
        << QStringLiteral("cancel self")
        << QStringList{QStringLiteral("a:0"), QStringLiteral("b:0")}
        << QStringList{QStringLiteral("b:0")};
    QTest::newRow("a handler subscribes a newcomer, heard from the next post")
        << QStringLiteral("subscribe newcomer")
        << QStringList{QStringLiteral("a:0"), QStringLiteral("b:0")}
        << QStringList{QStringLiteral("a:0"), QStringLiteral("b:0"), QStringLiteral("new:0")};
    QTest::newRow("a handler posts another code, delivered inside")
        << QStringLiteral("post nested")
        << QStringList{QStringLiteral("a:0"), QStringLiteral("b:1"), QStringLiteral("b:0")}
        << QStringList{QStringLiteral("a:0"), QStringLiteral("b:1"), QStringLiteral("b:0")};
}

void TestEventBus::changesDuringDeliveryAreSafe()
{
    QFETCH(QString, change);
    QFETCH(QStringList, firstPost);
    QFETCH(QStringList, secondPost);

    NotificationCenter center;
    QStringList log;
    RecordingActor poster(QStringLiteral("poster"), log, &center);
    auto a = std::make_unique<RecordingActor>(QStringLiteral("a"), log, &center);
    auto b = std::make_unique<RecordingActor>(QStringLiteral("b"), log, &center);
    std::unique_ptr<RecordingActor> newcomer;
    a->subscribe(ShowNextPhoto);
    b->subscribe(ShowNextPhoto);
    b->subscribe(ShowPreviousPhoto);

    // The scenario is chosen by its text; an unknown one leaves whileHandling empty.
    if (change == u"cancel later") {
        a->whileHandling = [&] { b->cancelSubscriptions(); };
    } else if (change == u"destroy later") {
        a->whileHandling = [&] { b.reset(); };
    } else if (change == u"cancel self") {
        a->whileHandling = [&] { a->cancelSubscriptions(); };
    } else if (change == u"subscribe newcomer") {
        a->whileHandling = [&] {
            // The guard creates the newcomer only once, so the second post logs exactly one
            // "new:0".
            if (!newcomer) {
                newcomer = std::make_unique<RecordingActor>(QStringLiteral("new"), log, &center);
                newcomer->subscribe(ShowNextPhoto);
            }
        };
    } else if (change == u"post nested") {
        // a is not subscribed to ShowPreviousPhoto, so the nested post reaches only b and does not
        // recurse.
        a->whileHandling = [&] { poster.post(ShowPreviousPhoto); };
    }

    poster.post(ShowNextPhoto);
    QCOMPARE(log, firstPost);
    log.clear();
    poster.post(ShowNextPhoto);
    QCOMPARE(log, secondPost);
}

void TestEventBus::defaultCenterServesTheProcess()
{
    QStringList log;
    // No center is passed, so both actors use the default center.
    RecordingActor poster(QStringLiteral("poster"), log);
    {
        RecordingActor subscriber(QStringLiteral("s"), log);
        subscriber.subscribe(BringMainWindowForward);
        poster.post(BringMainWindowForward);
        QCOMPARE(log, QStringList{QStringLiteral("s:9")});
    }
    // The default center lives for the whole process, so the destroyed subscriber must leave no
    // observation behind.
    QCOMPARE(NotificationCenter::defaultCenter().observationCount(), 0);
}

// Runs the test with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestEventBus)
#include "tst_eventbus.moc"
