/*
 * Tests two parts of window input. A key mapping turns a key, the full-screen state and an Escape
 * flag into an optional event code. A swipe accumulator sums scroll deltas between a begin and an
 * end phase and may post a photo-change code. Scroll sequences are built from ScrollStep values,
 * and each outcome says whether the event is passed on and which code, if any, is posted.
 */
#include "browser/preview/SwipeAccumulator.h"
#include "browser/window/WindowKeyMapping.h"

#include <QTest>

#include <limits>

using namespace browser;

namespace {

// One synthetic scroll event; the begin and end helpers give it zero deltas.
struct ScrollStep
{
    Qt::ScrollPhase phase;
    float deltaX;
    float deltaY;
};

ScrollStep begin()
{
    return {Qt::ScrollBegin, 0.0f, 0.0f};
}
ScrollStep update(float dx, float dy)
{
    return {Qt::ScrollUpdate, dx, dy};
}
ScrollStep momentum(float dx, float dy)
{
    return {Qt::ScrollMomentum, dx, dy};
}
ScrollStep end()
{
    return {Qt::ScrollEnd, 0.0f, 0.0f};
}

} // namespace

// Registers the list type so it can serve as a QTest data column.
Q_DECLARE_METATYPE(QList<ScrollStep>)

class TestWindowInput : public QObject
{
    Q_OBJECT

private slots:
    void keysMapToCommands_data();
    void keysMapToCommands();
    void swipeGestures_data();
    void swipeGestures();
    void disabledBoxIgnoresScrolling();
    void swipeTrackingOffOnlyPassesEventsOn();
};

void TestWindowInput::keysMapToCommands_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<bool>("escLeavesFullscreen");
    QTest::addColumn<int>("expected"); // -1: normal handling

    // The expected ints are EventCode values cast to int, the same way keysMapToCommands compares
    // them.
    QTest::newRow("Return opens the preview") << int(Qt::Key_Return) << false << false << 5;
    // Only Qt::Key_Return maps; the keypad's Qt::Key_Enter falls through to normal handling.
    QTest::newRow("keypad Enter is not Return") << int(Qt::Key_Enter) << false << false << -1;
    QTest::newRow("Left shows the previous photo") << int(Qt::Key_Left) << false << false << 1;
    QTest::newRow("Right shows the next photo") << int(Qt::Key_Right) << false << false << 0;
    QTest::newRow("Right in full screen") << int(Qt::Key_Right) << true << true << 0;
    QTest::newRow("Up goes on") << int(Qt::Key_Up) << false << false << -1;
    QTest::newRow("Space goes on") << int(Qt::Key_Space) << false << false << -1;
    QTest::newRow("Escape in a window closes the preview")
        << int(Qt::Key_Escape) << false << false << 4;
    QTest::newRow("Escape in a window, flag set, still closes")
        << int(Qt::Key_Escape) << false << true << 4;
    QTest::newRow("Escape in full screen, flag off, closes the preview")
        << int(Qt::Key_Escape) << true << false << 4;
    // Escape is left to normal handling only in full screen with the flag set; every other
    // combination maps it to code 4.
    QTest::newRow("Escape in full screen, flag set, leaves full screen")
        << int(Qt::Key_Escape) << true << true << -1;
}

void TestWindowInput::keysMapToCommands()
{
    QFETCH(int, key);
    QFETCH(bool, fullScreen);
    QFETCH(bool, escLeavesFullscreen);
    QFETCH(int, expected);
    const std::optional<EventCode> code =
        WindowKeyMapping::eventForKey(key, fullScreen, escLeavesFullscreen);
    // An empty optional becomes -1, so both outcomes fit one int column.
    QCOMPARE(code ? int(*code) : -1, expected);
}

void TestWindowInput::swipeGestures_data()
{
    QTest::addColumn<QList<ScrollStep>>("steps");
    QTest::addColumn<int>("expected"); // -1: nothing posted

    // The sign of the summed horizontal delta picks the code: leftward (negative) gives 0,
    // rightward gives 1.
    QTest::newRow("leftward swipe shows the next photo")
        << QList<ScrollStep>{begin(), update(-10, 0), end()} << 0;
    QTest::newRow("rightward swipe shows the previous photo")
        << QList<ScrollStep>{begin(), update(10, 0), end()} << 1;
    QTest::newRow("updates accumulate")
        << QList<ScrollStep>{begin(), update(-1, 0), update(-1, 0), update(-3, 0.5f), end()} << 0;
    // These rows probe the boundary of the horizontal-to-vertical ratio at 2 and -2, which must be
    // exceeded, and its degenerate cases: an infinite ratio posts while an undefined one does not.
    QTest::newRow("horizontal exactly twice the vertical posts nothing")
        << QList<ScrollStep>{begin(), update(1, 0), end()} << -1;
    QTest::newRow("just beyond twice posts")
        << QList<ScrollStep>{begin(), update(1.5f, 0), end()} << 1;
    QTest::newRow("mostly vertical posts nothing")
        << QList<ScrollStep>{begin(), update(3, 5), end()} << -1;
    QTest::newRow("negative ratio beyond -2, moving right")
        << QList<ScrollStep>{begin(), update(9, -4), end()} << 1;
    QTest::newRow("negative ratio of exactly -2 posts nothing")
        << QList<ScrollStep>{begin(), update(5, -4), end()} << -1;
    QTest::newRow("vertical back to zero: an infinite ratio posts")
        << QList<ScrollStep>{begin(), update(-5, -1), end()} << 0;
    QTest::newRow("both back to zero posts nothing")
        << QList<ScrollStep>{begin(), update(-1, -1), end()} << -1;
    // Momentum-phase deltas are not added to the sums.
    QTest::newRow("momentum changes nothing")
        << QList<ScrollStep>{begin(), update(-10, 0), momentum(100, 500), end()} << 0;
    QTest::newRow("an end without a start posts nothing") << QList<ScrollStep>{end()} << -1;
    // A second begin discards the earlier leftward sum, so only the later gesture is judged.
    QTest::newRow("a new start resets the sums")
        << QList<ScrollStep>{begin(), update(-10, 0), begin(), update(0, 3), end()} << -1;
    QTest::newRow("a NaN delta posts nothing")
        << QList<ScrollStep>{begin(), update(std::numeric_limits<float>::quiet_NaN(), 0), end()}
        << -1;
}

void TestWindowInput::swipeGestures()
{
    QFETCH(QList<ScrollStep>, steps);
    QFETCH(int, expected);
    SwipeAccumulator box;
    QList<int> posted;
    for (const ScrollStep &step : steps) {
        const SwipeAccumulator::Outcome outcome =
            box.scrollEvent(step.phase, step.deltaX, step.deltaY, true);
        // With the box enabled and tracking on, every event is still passed on.
        QVERIFY(outcome.passOn);
        if (outcome.post)
            posted.append(*outcome.post);
    }
    // At most one post per gesture is expected.
    QCOMPARE(posted, expected < 0 ? QList<int>{} : QList<int>{expected});
}

void TestWindowInput::disabledBoxIgnoresScrolling()
{
    SwipeAccumulator box;
    box.setEnabled(false);
    for (const ScrollStep &step : {begin(), update(-50, 0), end()}) {
        const SwipeAccumulator::Outcome outcome =
            box.scrollEvent(step.phase, step.deltaX, step.deltaY, true);
        // A disabled box swallows every event, posts nothing and sums nothing, so deltaX stays 0.
        QVERIFY(!outcome.passOn);
        QVERIFY(!outcome.post);
    }
    QCOMPARE(box.deltaX(), 0.0f);
}

void TestWindowInput::swipeTrackingOffOnlyPassesEventsOn()
{
    SwipeAccumulator box;
    for (const ScrollStep &step : {begin(), update(-50, 0), end()}) {
        const SwipeAccumulator::Outcome outcome =
            box.scrollEvent(step.phase, step.deltaX, step.deltaY, false);
        QVERIFY(outcome.passOn);
        QVERIFY(!outcome.post);
    }
    QCOMPARE(box.deltaX(), 0.0f);
}

QTEST_GUILESS_MAIN(TestWindowInput)
#include "tst_windowinput.moc"
