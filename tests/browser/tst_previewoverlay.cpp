/*
 * Tests the photo preview overlay: the control bar's buttons and the events their clicks post, the
 * bar's light, rounded look inside a dark window, the image view's click counting, drag and drop
 * switches, scaling and window frame, and the swipable box's painting and swipe events. Tests that
 * check posting build their own NotificationCenter and attach an EventRecorder to it. The recorder
 * keeps the posted codes and objects in order. Its whileHandling hook runs while an event is
 * handled, so a test can sample button states at that moment. Widgets are shown, sent synthetic
 * events or grabbed, so input and paint reach them as in the application.
 */
#include "EventRecorder.h"

#include "browser/bus/NotificationCenter.h"
#include "browser/preview/DragDropImageView.h"
#include "browser/preview/DragDropImageViewDelegate.h"
#include "browser/preview/NSSwipableBox.h"
#include "browser/preview/PreviewControlBar.h"
#include "browser/preview/PreviewOverlayController.h"
#include "browser/window/GFAppWindow.h"
#include "platform/StringTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>

using namespace browser;

namespace {

// Appends one string per delegate callback to log, in the order the calls arrive, so a test can
// compare the whole sequence at once; a drop is logged together with its path.
class RecordingImageDelegate : public DragDropImageViewDelegate
{
public:
    QStringList log;
    void userDidClick(const QMouseEvent &) override { log << QStringLiteral("click"); }
    void userDidDoubleClick(const QMouseEvent &) override { log << QStringLiteral("double"); }
    void dropComplete(const QString &path) override { log << QStringLiteral("drop ") + path; }
};

// A window painted red all over, to see what a child draws of its own.
class RedWindow : public QWidget
{
protected:
    // Fills every pixel red, so in a grab any red inside a child's area is a spot the child left
    // unpainted.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::red); }
};

} // namespace

class TestPreviewOverlay : public QObject
{
    Q_OBJECT

private slots:
    void buttonsInTheirOrderWithTooltips();
    void clicksPostTheirEventsAndResetTheButtons_data();
    void clicksPostTheirEventsAndResetTheButtons();
    void shareActsOnMouseDown();
    void barIsRoundedAndStaysLight();
    void clickCountsReachTheDelegate_data();
    void clickCountsReachTheDelegate();
    void pressStartsNoDragAndDropsAreRefused();
    void scalingDownOnlyOrUpAndDown();
    void swipableBoxDrawsNothingOfItsOwn();
    void horizontalSwipePostsNextAndPrevious_data();
    void horizontalSwipePostsNextAndPrevious();
    void stringTableEntries();
};

// The order checked here is the one the index column of
// clicksPostTheirEventsAndResetTheButtons_data relies on: 0 previous, 1 close, 2 next, 3 share, 4
// download. Every button being checkable is what lets the other tests set and read isChecked.
void TestPreviewOverlay::buttonsInTheirOrderWithTooltips()
{
    NotificationCenter center;
    // No parent window is needed to build the controller and its buttons.
    PreviewOverlayController controller(nullptr, &center);
    QCOMPARE(
        controller.buttons(),
        (QList<QAbstractButton *>{controller.previousItemButton(), controller.closePreviewButton(),
                                  controller.nextItemButton(), controller.shareItemButton(),
                                  controller.downloadItemButton()}));
    QCOMPARE(controller.nextItemButton()->toolTip(), QStringLiteral("Next"));
    QCOMPARE(controller.previousItemButton()->toolTip(), QStringLiteral("Previous"));
    QCOMPARE(controller.closePreviewButton()->toolTip(), QStringLiteral("Close Preview"));
    QCOMPARE(controller.shareItemButton()->toolTip(), QStringLiteral("Share"));
    QCOMPARE(controller.downloadItemButton()->toolTip(),
             QStringLiteral("Download To Downloads Folder"));
    for (QAbstractButton *button : controller.buttons())
        QVERIFY(button->isCheckable());
}

// Each row gives an index into buttons(), the single code the click must post, and whether the
// clicked button is still checked while that event is handled. For example, row "close posts
// first" clicks index 1, expects code 4 and sees the button still on during posting. Share (index
// 3) is left out because it acts on press.
void TestPreviewOverlay::clicksPostTheirEventsAndResetTheButtons_data()
{
    QTest::addColumn<int>("button"); // position in buttons()
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("pressedWhilePosting");
    QTest::newRow("previous resets first") << 0 << 1 << false;
    QTest::newRow("close posts first") << 1 << 4 << true;
    QTest::newRow("next resets first") << 2 << 0 << false;
    QTest::newRow("download posts first") << 4 << 3 << true;
}

void TestPreviewOverlay::clicksPostTheirEventsAndResetTheButtons()
{
    QFETCH(int, button);
    QFETCH(int, code);
    QFETCH(bool, pressedWhilePosting);
    NotificationCenter center;
    EventRecorder recorder(&center);
    PreviewOverlayController controller(nullptr, &center);
    // The view must be visible for QTest::mouseClick to reach the button.
    controller.view()->show();
    QAbstractButton *clicked = controller.buttons().at(button);
    // Another button left on must be off once the event is handled, whatever the order.
    controller.buttons().at(3)->setChecked(true);
    QList<bool> stateWhilePosting;
    // Runs during delivery of the posted event. A false sample means the clicked button was reset
    // before posting (previous, next), and true means it was posted first and reset afterwards
    // (close, download).
    recorder.whileHandling = [&](qint32) { stateWhilePosting << clicked->isChecked(); };
    QTest::mouseClick(clicked, Qt::LeftButton);
    QCOMPARE(recorder.codes, QList<qint32>{code});
    // These clicks carry no object: the recorded QVariant is invalid.
    QVERIFY(!recorder.objects.first().isValid());
    QCOMPARE(stateWhilePosting, QList<bool>{pressedWhilePosting});
    // All five buttons are off afterwards, including share at index 3, which was switched on
    // before the click.
    for (QAbstractButton *each : controller.buttons())
        QVERIFY(!each->isChecked());
}

// Share reacts on mouse press, not on click. It posts code 2 with the button itself as the object,
// and other buttons are already off at that moment.
void TestPreviewOverlay::shareActsOnMouseDown()
{
    NotificationCenter center;
    EventRecorder recorder(&center);
    PreviewOverlayController controller(nullptr, &center);
    controller.view()->show();
    QAbstractButton *share = controller.shareItemButton();
    controller.nextItemButton()->setChecked(true);
    QList<bool> othersOnWhilePosting;
    recorder.whileHandling = [&](qint32) {
        othersOnWhilePosting << controller.nextItemButton()->isChecked();
    };
    QTest::mousePress(share, Qt::LeftButton);
    QCOMPARE(recorder.codes, QList<qint32>{2});
    QCOMPARE(recorder.objects.first().value<QObject *>(), share);
    // Next was on before the press, yet it reads off inside the handler, so the reset comes before
    // the post.
    QCOMPARE(othersOnWhilePosting, QList<bool>{false});
    QTest::mouseRelease(share, Qt::LeftButton);
    // The release posts nothing more and leaves the button off.
    QCOMPARE(recorder.codes, QList<qint32>{2});
    QVERIFY(!share->isChecked());
}

// Even in a VibrantDark window whose palette is black on white, the bar keeps a light background
// (lightness above 200) and dark text (below 80), with a corner radius of 10.
void TestPreviewOverlay::barIsRoundedAndStaysLight()
{
    NotificationCenter center;
    GFAppWindow window(nullptr, &center);
    window.setAppearance(GFAppWindow::Appearance::VibrantDark);
    QPalette dark = window.palette();
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    window.setPalette(dark);
    // With the dark window passed in, the palette checks below show that the bar does not take up
    // the window's colours.
    PreviewOverlayController controller(&window, &center);
    QCOMPARE(controller.view()->cornerRadius(), 10.0);
    QVERIFY(controller.view()->palette().color(QPalette::Window).lightness() > 200);
    QVERIFY(controller.view()->palette().color(QPalette::WindowText).lightness() < 80);
    // Its corners are rounded off: the window shows through there.
    window.resize(600, 400);
    controller.view()->move(100, 300);
    window.show();
    // Waiting for exposure lets the grab capture real painted content.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shot = controller.view()->grab().toImage();
    QVERIFY(shot.pixelColor(shot.width() / 2, shot.height() / 2).lightness() > 200);
    // This grab is of the view alone, so a mostly transparent top-left pixel is the part the
    // rounded corner leaves unpainted.
    QVERIFY(qAlpha(shot.pixel(0, 0)) < 128);
}

// Each row sends that many press/release pairs close together. After click and double, a third and
// fourth press add nothing to the log, although clickCount still reaches 3 and 4.
void TestPreviewOverlay::clickCountsReachTheDelegate_data()
{
    QTest::addColumn<int>("presses");
    QTest::addColumn<QStringList>("reported");
    QTest::newRow("single click") << 1 << QStringList{QStringLiteral("click")};
    QTest::newRow("double click") << 2
                                  << QStringList{QStringLiteral("click"), QStringLiteral("double")};
    QTest::newRow("triple click: the third reports nothing")
        << 3 << QStringList{QStringLiteral("click"), QStringLiteral("double")};
    QTest::newRow("four presses") << 4
                                  << QStringList{QStringLiteral("click"), QStringLiteral("double")};
}

void TestPreviewOverlay::clickCountsReachTheDelegate()
{
    QFETCH(int, presses);
    QFETCH(QStringList, reported);
    DragDropImageView view;
    view.resize(200, 200);
    RecordingImageDelegate delegate;
    view.setDelegate(&delegate);
    const QPointF at(50, 50);
    // Times are in milliseconds. Presses come 60 ms apart and each release 20 ms after its press,
    // so the presses form one series.
    const quint64 start = 1'000'000;
    for (int i = 0; i < presses; ++i) {
        // As the window system sends them: the second press of a pair is a double-click event.
        const quint64 time = start + quint64(i) * 60;
        // Odd presses are sent as MouseButtonDblClick, so four presses arrive as Press, DblClick,
        // Press, DblClick.
        QMouseEvent press(i % 2 == 1 ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at,
                          view.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        press.setTimestamp(time);
        QApplication::sendEvent(&view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, view.mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        release.setTimestamp(time + 20);
        QApplication::sendEvent(&view, &release);
    }
    // clickCount follows every press in the series, even those the delegate never hears about.
    QCOMPARE(view.clickCount(), presses);
    QCOMPARE(delegate.log, reported);

    // Presses further apart than the double-click interval are single clicks again.
    delegate.log.clear();
    // Starts 100 s after the first series, so that series cannot carry over.
    const quint64 later = start + 100'000;
    for (int i = 0; i < 2; ++i) {
        QMouseEvent press(QEvent::MouseButtonPress, at, view.mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // The second press lands 100 ms past the double-click interval. With a 400 ms interval,
        // for example, presses come at 1,100,000 and 1,100,500.
        press.setTimestamp(
            later + quint64(i) * (QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100));
        QApplication::sendEvent(&view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, view.mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        release.setTimestamp(press.timestamp() + 10);
        QApplication::sendEvent(&view, &release);
    }
    // Each press is a plain single click, so each one reports click and neither reports double.
    QCOMPARE(delegate.log, (QStringList{QStringLiteral("click"), QStringLiteral("click")}));
}

// Both switches default to on. Turning drop off also clears Qt's acceptDrops.
void TestPreviewOverlay::pressStartsNoDragAndDropsAreRefused()
{
    DragDropImageView view;
    QVERIFY(view.allowDrag() && view.allowDrop() && view.acceptDrops());
    view.setAllowDrag(false);
    view.setAllowDrop(false);
    QVERIFY(!view.acceptDrops());
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    view.setImage(photo);
    view.resize(400, 300);
    RecordingImageDelegate delegate;
    view.setDelegate(&delegate);
    // A press and a drag far across the photo: no drag starts (exec would block this test), and
    // a moved mouse is no click.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 100));
    // The left button is held (buttons field) while moving 150 by 100 pixels, which is beyond a
    // drag threshold. With allowDrag off, no drag is started.
    QMouseEvent move(QEvent::MouseMove, QPointF(250, 200), view.mapToGlobal(QPointF(250, 200)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(250, 200));
    QVERIFY(delegate.log.isEmpty());
    // The view still lets a mouse-down move the window.
    QVERIFY(view.mouseDownCanMoveWindow());

    // The window's frame for the photo at its own size, where the window is.
    QWidget window;
    window.setGeometry(40, 50, 800, 600);
    // The frame is the image's own 300x200 plus the window's frame margins, placed at the frame's
    // top-left. With no frame margins yet, that would be 300x200 at (40, 50).
    QCOMPARE(view.standardFrameForWindow(&window).size(),
             QSize(300, 200) + (window.frameGeometry().size() - window.geometry().size()));
    QCOMPARE(view.standardFrameForWindow(&window).topLeft(), window.frameGeometry().topLeft());
}

// Traces the three layouts in a 400x300 view. The default leaves the 100x50 image unscaled and
// centred: (300-100)/2 = 150, (300-50)/2 = 125. UpOrDown scales by min(400/100, 300/50) = 4 to
// 400x200 at y = 50. Down scales 800x1200 by min(0.5, 0.25) = 0.25 to 200x300 at x = 100.
void TestPreviewOverlay::scalingDownOnlyOrUpAndDown()
{
    DragDropImageView view;
    view.resize(400, 300);
    QImage small(100, 50, QImage::Format_RGB32);
    view.setImage(small);
    QCOMPARE(view.imageRect(), QRectF(150, 125, 100, 50));
    view.setImageScaling(DragDropImageView::ImageScaling::ProportionallyUpOrDown);
    QCOMPARE(view.imageRect(), QRectF(0, 50, 400, 200));
    view.setImageScaling(DragDropImageView::ImageScaling::ProportionallyDown);
    view.setImage(QImage(800, 1200, QImage::Format_RGB32));
    QCOMPARE(view.imageRect(), QRectF(100, 0, 200, 300));
}

void TestPreviewOverlay::swipableBoxDrawsNothingOfItsOwn()
{
    RedWindow window;
    window.resize(200, 200);
    NotificationCenter center;
    // The box is a child of the red window, which owns and deletes it.
    auto *box = new NSSwipableBox(&window, &center);
    box->setGeometry(20, 20, 160, 160);
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette green;
    green.setColor(QPalette::Window, Qt::green);
    content->setPalette(green);
    content->setFixedSize(40, 40);
    box->setContentView(content);
    // Places the content at the box's top-left, covering window pixels 20 to 60. (30, 30) falls on
    // the content and (100, 100) on bare box.
    content->setGeometry(0, 0, 40, 40);
    // Swiping is on by default.
    QVERIFY(box->isSwipeEnabled());
    const QImage shot = window.grab().toImage();
    QCOMPARE(shot.pixelColor(100, 100), QColor(Qt::red)); // the box itself: nothing
    QCOMPARE(shot.pixelColor(30, 30), QColor(Qt::green)); // its content
}

// Each row has the swipe switch, the update's pixel delta, the expected codes, and whether all
// three wheel events stay unaccepted for the parent. Code 0 is next and 1 is previous. A mostly
// vertical delta posts nothing. With swiping off, all three events are accepted and nothing is
// posted.
void TestPreviewOverlay::horizontalSwipePostsNextAndPrevious_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QList<qint32>>("codes");
    QTest::addColumn<bool>("passedOn");
    QTest::newRow("fingers to the left: next")
        << true << QPoint(-30, 0) << QList<qint32>{0} << true;
    QTest::newRow("fingers to the right: previous")
        << true << QPoint(30, 0) << QList<qint32>{1} << true;
    QTest::newRow("vertical scroll: nothing") << true << QPoint(2, 40) << QList<qint32>{} << true;
    QTest::newRow("swiping off: swallowed") << false << QPoint(-30, 0) << QList<qint32>{} << false;
}

void TestPreviewOverlay::horizontalSwipePostsNextAndPrevious()
{
    QFETCH(bool, enabled);
    QFETCH(QPoint, delta);
    QFETCH(QList<qint32>, codes);
    QFETCH(bool, passedOn);
    NotificationCenter center;
    EventRecorder recorder(&center);
    NSSwipableBox box(nullptr, &center);
    box.resize(100, 100);
    box.setSwipeEnabled(enabled);
    bool allPassedOn = true;
    bool nonePassedOn = true;
    // Mimics a trackpad gesture: begin, a single update carrying the delta, then end.
    for (const auto &[phase, pixels] :
         {std::pair{Qt::ScrollBegin, QPoint()}, std::pair{Qt::ScrollUpdate, delta},
          std::pair{Qt::ScrollEnd, QPoint()}}) {
        QWheelEvent wheel(QPointF(50, 50), box.mapToGlobal(QPointF(50, 50)), pixels, pixels * 8,
                          Qt::NoButton, Qt::NoModifier, phase, false);
        QApplication::sendEvent(&box, &wheel);
        // allPassedOn stays true only if every event was left unaccepted, and nonePassedOn only if
        // every event was accepted.
        allPassedOn = allPassedOn && !wheel.isAccepted();
        nonePassedOn = nonePassedOn && wheel.isAccepted();
    }
    QCOMPARE(recorder.codes, codes);
    QVERIFY(passedOn ? allPassedOn : nonePassedOn);
}

void TestPreviewOverlay::stringTableEntries()
{
    // The tooltips come from the "UI" table; each key is also its English text.
    for (const char *key :
         {"Next", "Previous", "Close Preview", "Share", "Download To Downloads Folder"})
        QCOMPARE(platform::StringTable::text(QStringLiteral("UI"), QString::fromLatin1(key)),
                 QString::fromLatin1(key));
}

// Creates the QApplication that the widgets in these tests need.
QTEST_MAIN(TestPreviewOverlay)
#include "tst_previewoverlay.moc"
