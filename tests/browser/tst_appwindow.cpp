/*
 * Tests GFAppWindow on its own: the title bar's height and button layout, the centring rule, keys
 * that become commands before the focused grid sees them, keys left to the grid, and zoom and
 * appearance. Each case builds its own NotificationCenter and window. The keyboard cases attach an
 * EventRecorder to that center and a PSImageBrowserView fed by FakeImageBrowserDataSource, with
 * preferences kept in a temporary folder.
 */
#include "EventRecorder.h"
#include "FakeImageBrowserDataSource.h"

#include "browser/bus/NotificationCenter.h"
#include "browser/grid/PSImageBrowserView.h"
#include "browser/settings/UserDefaults.h"
#include "browser/settings/UserDefaultsController.h"
#include "browser/window/GFAppWindow.h"
#include "toolkit/TitleBarView.h"
#include "toolkit/WindowControlButton.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace browser;

class TestAppWindow : public QObject
{
    Q_OBJECT

private slots:
    void titleBarIsTallerWithCentredButtons();
    void buttonsStayCentredWhenSizesChange();
    void centringRule_data();
    void centringRule();
    void keysBecomeCommandsBeforeTheFocusedView_data();
    void keysBecomeCommandsBeforeTheFocusedView();
    void otherKeysReachTheGrid();
    void titleBarZoomsAndFollowsTheTitle();
};

void TestAppWindow::titleBarIsTallerWithCentredButtons()
{
    NotificationCenter center;
    GFAppWindow window(nullptr, &center);
    window.resize(900, 600);
    // The bar must be exactly 10 pixels taller than the toolkit's standard height.
    QCOMPARE(window.titleBar()->height(), toolkit::TitleBarView::standardHeight() + 10);
    QCOMPARE(window.standardButtons().size(), 3);
    QCOMPARE(window.standardButtons().at(0), window.titleBar()->closeButton());
    QCOMPARE(window.standardButtons().at(1), window.titleBar()->minimiseButton());
    QCOMPARE(window.standardButtons().at(2), window.titleBar()->zoomButton());
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    // yosemiteTitleView must be the bar's own title label.
    QCOMPARE(window.yosemiteTitleView(), window.titleBar()->titleLabel());
    // A new window does not leave full screen on Escape until told to.
    QVERIFY(!window.escLeavesFullscreen());
}

void TestAppWindow::buttonsStayCentredWhenSizesChange()
{
    NotificationCenter center;
    GFAppWindow window(nullptr, &center);
    auto *content = new QWidget;
    window.setContentView(content);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Integer division here, so a 38-pixel bar and a 14-pixel button expect y = 19 - 7 = 12.
    auto checkCentred = [&] {
        const int barHeight = window.titleBar()->height();
        for (QWidget *button : window.standardButtons())
            QCOMPARE(button->y(), barHeight / 2 - button->height() / 2);
        // x positions never move.
        QCOMPARE(window.standardButtons().at(0)->x(), 12);
    };
    for (const QSize &size : {QSize(640, 480), QSize(1200, 300), QSize(320, 900)}) {
        window.resize(size);
        // Waits until the window system has applied the size before checking positions.
        QTRY_COMPARE(window.size(), size);
        checkCentred();
        QCOMPARE(content->geometry(), window.rect()); // the content reaches under the bar
    }
    // A misplaced button is put back on the next resize.
    window.standardButtons().at(1)->move(window.standardButtons().at(1)->x(), 0);
    window.resize(700, 500);
    QTRY_COMPARE(window.size(), QSize(700, 500));
    checkCentred();
    // A taller bar re-centres them at once.
    window.increaseTitleBarHeight();
    // Each increase adds another 10 pixels: the standard height plus 10, and now plus 20.
    QCOMPARE(window.titleBar()->height(), toolkit::TitleBarView::standardHeight() + 20);
    checkCentred();
}

void TestAppWindow::centringRule_data()
{
    QTest::addColumn<qreal>("height");
    QTest::addColumn<qreal>("parentHeight"); // negative: no parent
    QTest::addColumn<qreal>("y");
    // The rows expect parentHeight / 2 - height / 2: here 19 - 7 = 12.
    QTest::newRow("14 in 38") << 14.0 << 38.0 << 12.0;
    // 18.5 - 7 = 11.5: the half pixel is kept, not rounded.
    QTest::newRow("odd room") << 14.0 << 37.0 << 11.5;
    // A missing parent counts as height 0, giving 0 - 7 = -7.
    QTest::newRow("no parent") << 14.0 << -1.0 << -7.0;
}

void TestAppWindow::centringRule()
{
    QFETCH(qreal, height);
    QFETCH(qreal, parentHeight);
    QFETCH(qreal, y);
    // A negative parentHeight is passed as std::nullopt.
    QCOMPARE(GFAppWindow::centredY(height,
                                   parentHeight < 0 ? std::nullopt : std::optional(parentHeight)),
             y);
}

void TestAppWindow::keysBecomeCommandsBeforeTheFocusedView_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<bool>("escLeavesFullscreen");
    QTest::addColumn<QList<qint32>>("codes");
    QTest::addColumn<bool>("fullScreenAfter");
    // codes lists what EventRecorder must see from the notification center. An empty list means
    // the key posted no command.
    QTest::newRow("Return opens the preview")
        << int(Qt::Key_Return) << false << false << QList<qint32>{5} << false;
    QTest::newRow("Left: previous photo")
        << int(Qt::Key_Left) << false << false << QList<qint32>{1} << false;
    QTest::newRow("Right: next photo")
        << int(Qt::Key_Right) << false << false << QList<qint32>{0} << false;
    QTest::newRow("Escape in a window closes the preview")
        << int(Qt::Key_Escape) << false << true << QList<qint32>{4} << false;
    QTest::newRow("Escape in full screen, flag off: closes, stays full screen")
        << int(Qt::Key_Escape) << true << false << QList<qint32>{4} << true;
    // With the flag on and the window in full screen, Escape leaves full screen and posts nothing.
    QTest::newRow("Escape in full screen, flag on: leaves full screen")
        << int(Qt::Key_Escape) << true << true << QList<qint32>{} << false;
}

void TestAppWindow::keysBecomeCommandsBeforeTheFocusedView()
{
    QFETCH(int, key);
    QFETCH(bool, fullScreen);
    QFETCH(bool, escLeavesFullscreen);
    QFETCH(QList<qint32>, codes);
    QFETCH(bool, fullScreenAfter);
    QTemporaryDir dir;
    // Preferences live inside the temporary folder, which is removed when dir goes out of scope.
    UserDefaults defaults(dir.filePath(QStringLiteral("d.conf")));
    UserDefaultsController controller(defaults);
    NotificationCenter center;
    EventRecorder recorder(&center);
    GFAppWindow window(nullptr, &center);
    auto *grid = new PSImageBrowserView(nullptr, &controller);
    FakeImageBrowserDataSource source;
    // Twelve items whose paths point into the temporary folder. No files are written for them.
    for (int i = 0; i < 12; ++i)
        source.items << FakeImageBrowserDataSource::photo(
            dir.filePath(QStringLiteral("%1.jpg").arg(i)));
    grid->setDataSource(&source);
    window.setContentView(grid);
    window.setEscLeavesFullscreen(escLeavesFullscreen);
    window.resize(800, 600);
    if (fullScreen)
        window.showFullScreen();
    else
        window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    grid->setFocus();
    // Index 4 is both current and selected, so an arrow that reached the grid would move the
    // selection away from 4.
    grid->setCurrentIndex(grid->model()->index(4, 0));
    grid->setSelectionIndexes({4}, false);
    // Through the platform window, as the window system delivers keys, with the grid focused.
    QTest::keyClick(window.windowHandle(), Qt::Key(key));
    // Compared as a whole list, so the order and number of commands both count.
    QCOMPARE(recorder.codes, codes);
    QCOMPARE(window.isFullScreen(), fullScreenAfter);
    // The grid never saw the arrows: its selection did not move.
    QCOMPARE(grid->selectionIndexes(), QList<quint64>{4});
}

void TestAppWindow::otherKeysReachTheGrid()
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("d.conf")));
    UserDefaultsController controller(defaults);
    NotificationCenter center;
    EventRecorder recorder(&center);
    GFAppWindow window(nullptr, &center);
    auto *grid = new PSImageBrowserView(nullptr, &controller);
    FakeImageBrowserDataSource source;
    for (int i = 0; i < 40; ++i)
        source.items << FakeImageBrowserDataSource::photo(
            dir.filePath(QStringLiteral("%1.jpg").arg(i)));
    grid->setDataSource(&source);
    window.setContentView(grid);
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::keyClick(window.windowHandle(), Qt::Key_Down);
    QVERIFY(grid->currentIndex().row() > 0); // moved down one row
    // Ctrl+A reaches the grid and selects every one of the 40 items.
    QTest::keyClick(window.windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(grid->selectionIndexes().size(), 40);
    // With a modifier, an arrow is no command either.
    QTest::keyClick(window.windowHandle(), Qt::Key_Right, Qt::ShiftModifier);
    // None of the three keys above posted a command.
    QVERIFY(recorder.codes.isEmpty());
}

void TestAppWindow::titleBarZoomsAndFollowsTheTitle()
{
    NotificationCenter center;
    GFAppWindow window(nullptr, &center);
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The title label follows setWindowTitle.
    window.setWindowTitle(QStringLiteral("Glimmerfold"));
    QCOMPARE(window.titleBar()->titleLabel()->text(), QStringLiteral("Glimmerfold"));
    // A double click inside the bar zooms the window. QTRY waits for the maximised state to
    // arrive.
    QTest::mouseDClick(window.titleBar(), Qt::LeftButton, {}, QPoint(300, 10));
    QTRY_VERIFY(window.isMaximized());
    // zoom toggles, so a second zoom restores the window.
    window.zoom();
    QTRY_VERIFY(!window.isMaximized());
    window.setAppearance(GFAppWindow::Appearance::VibrantDark);
    // In VibrantDark the title text must be light: QColor lightness runs from 0 to 255, and this
    // must be above 150.
    QVERIFY(window.titleBar()->palette().color(QPalette::WindowText).lightness() > 150);
}

// Builds main() with a QApplication, because the cases need widgets and windows.
QTEST_MAIN(TestAppWindow)
#include "tst_appwindow.moc"
