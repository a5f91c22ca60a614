// The pieces of the preview mode on their own: the controls' fading rules, the window's fit to a
// photo, and the background decoding of the previewed photo.
#include "ManualScheduler.h"
#include "common/PhotoFactory.h"

#include "browser/mainwindow/PhotoWindowFit.h"
#include "browser/preview/DragDropImageView.h"
#include "browser/preview/OpacityAnimator.h"
#include "browser/preview/PreviewControlsFader.h"
#include "browser/preview/PreviewImageDecoder.h"
#include "browser/preview/PreviewPhotoPresenter.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace browser;
using namespace std::chrono_literals;

namespace {

// A content view with a 200 x 40 control bar at (300, 500), a title bar with its title view,
// and a fader over them on a clock of the test's own.
struct FaderFixture
{
    FaderFixture()
        : controlBar(new QWidget(&content))
        , titleBar(new QWidget(&content))
        , titleView(new QWidget(titleBar))
        , fader({controlBar, titleBar, titleView}, clock)
    {
        content.resize(800, 600);
        controlBar->setGeometry(300, 500, 200, 40);
        titleBar->setGeometry(0, 0, 800, 38);
    }

    // The opacities the control bar, the title bar and the title view are going to.
    QList<qreal> alphas() const
    {
        return {OpacityAnimator::targetOpacity(controlBar),
                OpacityAnimator::targetOpacity(titleBar),
                OpacityAnimator::targetOpacity(titleView)};
    }

    QWidget content;
    QWidget *controlBar;
    QWidget *titleBar;
    QWidget *titleView;
    ManualScheduler clock;
    PreviewControlsFader fader;
};

const QList<qreal> shown{1.0, 1.0, 1.0};

QString writePhoto(const QTemporaryDir &dir, const QString &name, const QSize &size,
                   const QColor &colour = QColor(70, 130, 180))
{
    const QString path = dir.filePath(name);
    if (!PhotoFactory::writeJpeg(path, size, {}, colour))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The picture's middle has about this colour (a JPEG shifts colours a little).
bool isMostly(const QImage &image, const QColor &colour)
{
    if (image.isNull())
        return false;
    const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
    return std::abs(middle.red() - colour.red()) < 24 &&
           std::abs(middle.green() - colour.green()) < 24 &&
           std::abs(middle.blue() - colour.blue()) < 24;
}

} // namespace

class TestPreviewMode : public QObject
{
    Q_OBJECT

private slots:
    void controlsFollowThePointerOnlyWhilePreviewing();
    void fullScreenFadesOutAfterThePointerRests();
    void pointerNearTheControlBarKeepsThem_data();
    void pointerNearTheControlBarKeepsThem();
    void sheetKeepsTheControls();
    void closingThePreviewDropsAPendingFadeOut();

    void fittedFrame_data();
    void fittedFrame();

    void decodesAtTheShownSize_data();
    void decodesAtTheShownSize();
    void newerRequestSupersedesOlder();
    void presenterKeepsThePreviousPictureUntilTheNextIsIn();
};

void TestPreviewMode::controlsFollowThePointerOnlyWhilePreviewing()
{
    FaderFixture f;
    // With the preview closed nothing fades.
    f.fader.mouseExited();
    f.fader.setFullScreen(true);
    f.fader.mouseMoved({10, 10});
    QCOMPARE(f.alphas(), shown);
    QVERIFY(!f.fader.fadeOutIsPending());

    // In a window, leaving fades everything out and entering brings it back; moves do nothing.
    f.fader.setFullScreen(false);
    f.fader.setPreviewShown(true);
    f.fader.mouseExited();
    QCOMPARE(f.alphas(), (QList<qreal>{0.0, 0.0, 0.0}));
    f.fader.mouseMoved({10, 10});
    QVERIFY(!f.fader.fadeOutIsPending());
    QCOMPARE(f.alphas(), (QList<qreal>{0.0, 0.0, 0.0}));
    f.fader.mouseEntered();
    QCOMPARE(f.alphas(), shown);
}

void TestPreviewMode::fullScreenFadesOutAfterThePointerRests()
{
    FaderFixture f;
    f.fader.setPreviewShown(true);
    f.fader.setFullScreen(true);
    f.fader.mouseExited(); // faded out, then a move brings them in
    f.fader.mouseMoved({50, 50});
    QCOMPARE(f.alphas(), shown);
    QVERIFY(f.fader.fadeOutIsPending());
    f.clock.advance(999ms);
    QCOMPARE(f.alphas(), shown);
    f.clock.advance(1ms);
    // The title view is the desktop's business in full screen: it is left alone.
    QCOMPARE(f.alphas(), (QList<qreal>{0.0, 0.0, 1.0}));
    QVERIFY(!f.fader.fadeOutIsPending());

    // Every move starts the rest anew.
    f.fader.mouseMoved({60, 60});
    f.clock.advance(600ms);
    f.fader.mouseMoved({70, 60});
    f.clock.advance(600ms);
    QCOMPARE(f.alphas(), shown);
    f.clock.advance(400ms);
    QCOMPARE(f.alphas(), (QList<qreal>{0.0, 0.0, 1.0}));
}

void TestPreviewMode::pointerNearTheControlBarKeepsThem_data()
{
    // The control bar stands at (300, 500) with a size of 200 x 40.
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<bool>("fades");
    QTest::newRow("on the bar") << QPoint(400, 520) << false;
    QTest::newRow("20 left of it") << QPoint(280, 520) << false;
    QTest::newRow("21 left of it") << QPoint(279, 520) << true;
    QTest::newRow("20 above it") << QPoint(400, 480) << false;
    QTest::newRow("21 above it") << QPoint(400, 479) << true;
    QTest::newRow("20 right of it") << QPoint(519, 520) << false;
    QTest::newRow("21 right of it") << QPoint(520, 520) << true;
    QTest::newRow("20 below it, at a corner") << QPoint(519, 559) << false;
    QTest::newRow("far away") << QPoint(20, 20) << true;
}

void TestPreviewMode::pointerNearTheControlBarKeepsThem()
{
    QFETCH(QPoint, position);
    QFETCH(bool, fades);
    FaderFixture f;
    f.fader.setPreviewShown(true);
    f.fader.setFullScreen(true);
    // A rest elsewhere was pending: a move onto the bar cancels it.
    f.fader.mouseMoved({20, 20});
    f.fader.mouseMoved(position);
    QCOMPARE(f.fader.fadeOutIsPending(), fades);
    f.clock.advance(5s);
    QCOMPARE(OpacityAnimator::targetOpacity(f.controlBar), fades ? 0.0 : 1.0);
}

void TestPreviewMode::sheetKeepsTheControls()
{
    FaderFixture f;
    f.fader.setPreviewShown(true);
    f.fader.mouseExited();
    QCOMPARE(f.alphas(), (QList<qreal>{0.0, 0.0, 0.0}));
    // A sheet brings the controls in and keeps them, in a window and in full screen.
    f.fader.windowWillBeginSheet();
    QVERIFY(f.fader.sheetSession());
    QCOMPARE(f.alphas(), shown);
    f.fader.mouseExited();
    f.fader.fadeOutControls();
    f.fader.setFullScreen(true);
    f.fader.mouseMoved({20, 20});
    f.clock.advance(5s);
    QCOMPARE(f.alphas(), shown);
    // Once it has ended they fade again.
    f.fader.windowDidEndSheet();
    f.fader.mouseMoved({20, 20});
    f.clock.advance(1s);
    QCOMPARE(f.alphas(), (QList<qreal>{0.0, 0.0, 1.0}));
}

void TestPreviewMode::closingThePreviewDropsAPendingFadeOut()
{
    FaderFixture f;
    f.fader.setPreviewShown(true);
    f.fader.setFullScreen(true);
    f.fader.mouseMoved({20, 20});
    f.fader.setPreviewShown(false);
    f.clock.advance(5s);
    QCOMPARE(f.alphas(), shown);
}

void TestPreviewMode::fittedFrame_data()
{
    QTest::addColumn<QSizeF>("photo");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    const QRect screen(0, 0, 1920, 1080);
    QTest::newRow("3000 x 2000 in 600 high: 900 wide, same centre")
        << QSizeF(3000, 2000) << QRect(500, 100, 1000, 600) << screen << QRect(550, 100, 900, 600);
    QTest::newRow("pushed left at the right edge")
        << QSizeF(3000, 2000) << QRect(1200, 100, 600, 600) << screen << QRect(1020, 100, 900, 600);
    QTest::newRow("never left of the left edge")
        << QSizeF(3000, 2000) << QRect(20, 100, 600, 600) << screen << QRect(0, 100, 900, 600);
    QTest::newRow("wider than the screen starts at its left edge")
        << QSizeF(4000, 1000) << QRect(100, 0, 600, 600) << screen << QRect(0, 0, 2400, 600);
    QTest::newRow("portrait narrows, centred (rounded up)")
        << QSizeF(2000, 3000) << QRect(100, 50, 901, 600) << screen << QRect(351, 50, 400, 600);
    QTest::newRow("width rounded up to a whole pixel")
        << QSizeF(1001, 1000) << QRect(100, 0, 500, 333) << screen << QRect(183, 0, 334, 333);
    QTest::newRow("second screen to the right")
        << QSizeF(3000, 2000) << QRect(2900, 40, 600, 600) << QRect(1920, 30, 1280, 1000)
        << QRect(2300, 40, 900, 600);
    QTest::newRow("photo without a size changes nothing")
        << QSizeF() << QRect(10, 20, 300, 200) << screen << QRect(10, 20, 300, 200);
}

void TestPreviewMode::fittedFrame()
{
    QFETCH(QSizeF, photo);
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QCOMPARE(PhotoWindowFit::fittedFrame(photo, frame, available), expected);
}

void TestPreviewMode::decodesAtTheShownSize_data()
{
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<QSize>("bounds");
    QTest::addColumn<QSize>("decoded");
    QTest::newRow("large photo, fitted") << QSize(4000, 3000) << QSize(800, 800) << QSize(800, 600);
    QTest::newRow("portrait, fitted") << QSize(1200, 1600) << QSize(800, 600) << QSize(450, 600);
    QTest::newRow("small photo, never enlarged")
        << QSize(300, 200) << QSize(800, 800) << QSize(300, 200);
}

void TestPreviewMode::decodesAtTheShownSize()
{
    QFETCH(QSize, photo);
    QFETCH(QSize, bounds);
    QFETCH(QSize, decoded);
    QTemporaryDir dir;
    PreviewImageDecoder decoder;
    QSignalSpy spy(&decoder, &PreviewImageDecoder::imageDecoded);
    const quint64 ticket = decoder.request(writePhoto(dir, QStringLiteral("p.jpg"), photo), bounds);
    QVERIFY(decoder.isBusy());
    QTRY_COMPARE(spy.size(), 1);
    QVERIFY(!decoder.isBusy());
    QCOMPARE(spy.at(0).at(0).toULongLong(), ticket);
    QCOMPARE(spy.at(0).at(1).value<QImage>().size(), decoded);
}

void TestPreviewMode::newerRequestSupersedesOlder()
{
    QTemporaryDir dir;
    const QString large = writePhoto(dir, QStringLiteral("large.jpg"), QSize(4000, 3000));
    const QString small = writePhoto(dir, QStringLiteral("small.jpg"), QSize(64, 48), Qt::red);
    const QString bomb = dir.filePath(QStringLiteral("bomb.jpg"));
    QVERIFY(PhotoFactory::writeBytes(bomb, PhotoFactory::jpegDeclaring(QSize(40000, 40000))));

    PreviewImageDecoder decoder;
    QSignalSpy spy(&decoder, &PreviewImageDecoder::imageDecoded);
    // Three steps in a row: only the last is reported, once, whatever order the threads end in.
    decoder.request(large, QSize(1600, 1200));
    decoder.request(large, QSize(1200, 900));
    const quint64 last = decoder.request(small, QSize(800, 600));
    QTRY_COMPARE(spy.size(), 1);
    QVERIFY(decoder.waitForDone(30000));
    QCoreApplication::processEvents(); // results of superseded decodes, if any, arrive now
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toULongLong(), last);
    QVERIFY(isMostly(spy.at(0).at(1).value<QImage>(), Qt::red));

    // A cancelled request reports nothing; a refused or missing file reports a null picture.
    spy.clear();
    decoder.request(large, QSize(800, 600));
    decoder.cancel();
    QVERIFY(!decoder.isBusy());
    for (const QString &unreadable : {bomb, dir.filePath(QStringLiteral("missing.jpg"))}) {
        decoder.request(unreadable, QSize(800, 600));
        QTRY_COMPARE(spy.size(), 1);
        QVERIFY(spy.takeFirst().at(1).value<QImage>().isNull());
    }
    QVERIFY(decoder.waitForDone(30000));
    QCoreApplication::processEvents();
    QCOMPARE(spy.size(), 0);
}

void TestPreviewMode::presenterKeepsThePreviousPictureUntilTheNextIsIn()
{
    QTemporaryDir dir;
    const QString first = writePhoto(dir, QStringLiteral("first.jpg"), QSize(3000, 2000), Qt::red);
    const QString second =
        writePhoto(dir, QStringLiteral("second.jpg"), QSize(2000, 3000), Qt::blue);
    DragDropImageView view;
    view.resize(600, 400);
    view.show();
    PreviewPhotoPresenter presenter(&view);
    QSignalSpy shown(&presenter, &PreviewPhotoPresenter::photoShown);

    presenter.showPhoto(first, false);
    // The photo's own size is known at once, before its picture.
    QCOMPARE(presenter.photoSize(), QSize(3000, 2000));
    QVERIFY(view.image().isNull());
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(view.image().size(), QSize(600, 400));
    // The view lays the picture out as the whole photo.
    QCOMPARE(view.imageSize(), QSizeF(3000, 2000));

    presenter.showPhoto(second, true);
    QVERIFY(isMostly(view.image(), Qt::red)); // still the first, meanwhile
    QTRY_COMPARE(shown.size(), 2);
    QCOMPARE(view.image().size(), QSize(266, 400));
    QVERIFY(isMostly(view.image(), Qt::blue));

    // A larger view gets a sharper picture once it rests.
    view.resize(1200, 900);
    QTRY_COMPARE(view.image().size(), QSize(600, 900));

    // A photo that cannot be read empties the view.
    presenter.showPhoto(dir.filePath(QStringLiteral("gone.jpg")), true);
    QVERIFY(view.image().isNull());
    QCOMPARE(presenter.photoSize(), QSize());
}

QTEST_MAIN(TestPreviewMode)
#include "tst_previewmode.moc"
