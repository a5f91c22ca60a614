/*
 * Qt Test cases for PSImageBrowserCell: the layers it hands back for each LayerType, its image,
 * selection and rounded frames, its shadow and outline flags, and what it paints onto a QImage.
 * The same class also checks toolkit::DropShadow, where painting only around a picture must match
 * painting the whole shadow, and PSScaleUpDownValueTransformer's number conversion. Most cells
 * come from the local cell() helper, so every geometry check shares one frame and an 800x600
 * photo. Each *_data slot fills named columns with rows, and the matching slot reads them with
 * QFETCH; QTEST_MAIN runs every private slot once per row.
 */
#include "browser/grid/PSImageBrowserCell.h"
#include "browser/grid/PSScaleUpDownValueTransformer.h"
#include "toolkit/DropShadow.h"

#include <QPainter>
#include <QTest>

using namespace browser;
using LayerType = PSImageBrowserCell::LayerType;

namespace {

// The origin is deliberately not whole: foregroundFrameIsRelativeToTheCell expects sublayer frames
// to be shifted by only its whole part, (10, 20).
const QRectF cellFrame(10.5, 20.25, 175, 175);

// By default the cell is Ready, unselected, not a meta entry and has pathhash set, which is the
// one combination that gets a Foreground layer.
PSImageBrowserCell cell(PSImageBrowserCell::State state = PSImageBrowserCell::Ready,
                        bool selected = false, bool meta = false, bool pathhash = true)
{
    return PSImageBrowserCell(cellFrame, QSizeF(800, 600), state, selected, meta, pathhash);
}

} // namespace

class TestImageBrowserCell : public QObject
{
    Q_OBJECT

private slots:
    void selectionLayerIsABlueFrameAlongTheCell();
    void backgroundLayerFollowsTheSelection();
    void foregroundOnlyForFinishedUnselectedPhotos_data();
    void foregroundOnlyForFinishedUnselectedPhotos();
    void foregroundBorderFollowsTheWindowLook_data();
    void foregroundBorderFollowsTheWindowLook();
    void foregroundFrameIsRelativeToTheCell();
    void metaEntryNeverDrawsTheShadow();
    void placeholderTypeHasNoLayer();
    void roundedRectValues_data();
    void roundedRectValues();
    void imageFramesKeepProportionsInsideTheCell();
    void undecodablePhotoPaintsAPlaceholder();
    void shadowBehindAnOpaquePictureLooksTheSame_data();
    void shadowBehindAnOpaquePictureLooksTheSame();
    void scaleUpDownTransformer_data();
    void scaleUpDownTransformer();
};

// The selection layer covers the whole cell frame, not just the photo, and sits at z 100; its
// shadow radius is 1 but its opacity is 0, so no shadow shows.
void TestImageBrowserCell::selectionLayerIsABlueFrameAlongTheCell()
{
    PSImageBrowserCell selected = cell(PSImageBrowserCell::Ready, true);
    const auto layer = selected.layerForType(LayerType::Selection, {});
    QVERIFY(layer);
    QCOMPARE(layer->frame, cellFrame);
    QCOMPARE(layer->borderColor, QColor(73, 157, 227));
    QCOMPARE(layer->borderColor.alphaF(), 1.0f);
    QCOMPARE(layer->borderWidth, 3.0);
    QCOMPARE(layer->cornerRadius, 0.0);
    QCOMPARE(layer->shadowOffset, QPointF(0, 0));
    QCOMPARE(layer->shadowOpacity, 0.0);
    QCOMPARE(layer->shadowRadius, 1.0);
    QVERIFY(!layer->masksToBounds);
    QCOMPARE(layer->zPosition, 100.0);
}

void TestImageBrowserCell::backgroundLayerFollowsTheSelection()
{
    PSImageBrowserCell plain = cell();
    PSImageBrowserCell selected = cell(PSImageBrowserCell::Ready, true);
    const auto unselectedLayer = plain.layerForType(LayerType::Background, {});
    const auto selectedLayer = selected.layerForType(LayerType::Background, {});
    QVERIFY(unselectedLayer && selectedLayer);
    QCOMPARE(unselectedLayer->frame, cellFrame);
    QCOMPARE(selectedLayer->frame, selected.selectionFrame());
    // Selecting a cell shrinks its background, and the shadow drawn with it, from the whole cell
    // to the photo grown by 4 px on each side.
    QCOMPARE(selected.selectionFrame(), selected.unroundedImageFrame().adjusted(-4, -4, 4, 4));
    for (const auto &layer : {*unselectedLayer, *selectedLayer}) {
        QCOMPARE(layer.shadowColor, QColor(Qt::black));
        QCOMPARE(layer.shadowOffset, QPointF(0, 5));
        QCOMPARE(layer.shadowOpacity, 1.0);
        QCOMPARE(layer.shadowRadius, 10.0);
        QCOMPARE(layer.borderWidth, 0.0); // no fill, no border
    }
}

// Each row after the first breaks exactly one of the conditions: Ready state, unselected, pathhash
// set. State travels as an int and is cast back at the cell() call.
void TestImageBrowserCell::foregroundOnlyForFinishedUnselectedPhotos_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("pathhash");
    QTest::addColumn<bool>("expected");
    QTest::newRow("ready photo") << int(PSImageBrowserCell::Ready) << false << true << true;
    QTest::newRow("selected") << int(PSImageBrowserCell::Ready) << true << true << false;
    QTest::newRow("still loading") << int(PSImageBrowserCell::NoImage) << false << true << false;
    QTest::newRow("undecodable") << int(PSImageBrowserCell::Invalid) << false << true << false;
    QTest::newRow("no path hash") << int(PSImageBrowserCell::Ready) << false << false << false;
}

void TestImageBrowserCell::foregroundOnlyForFinishedUnselectedPhotos()
{
    QFETCH(int, state);
    QFETCH(bool, selected);
    QFETCH(bool, pathhash);
    QFETCH(bool, expected);
    PSImageBrowserCell c = cell(PSImageBrowserCell::State(state), selected, false, pathhash);
    // The braces are the look argument, dark then full screen, the same order as in
    // foregroundBorderFollowsTheWindowLook; the layer is tested only for existence.
    QCOMPARE(bool(c.layerForType(LayerType::Foreground, {true, false})), expected);
}

void TestImageBrowserCell::foregroundBorderFollowsTheWindowLook_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<QColor>("border");
    // Only a light window that is not full screen gets a fully transparent border; any dark or
    // full-screen look gets white at 10% alpha.
    const QColor glow = QColor::fromRgbF(1, 1, 1, 0.1f);
    QTest::newRow("light window: invisible") << false << false << QColor::fromRgbF(0, 0, 0, 0);
    QTest::newRow("dark window") << true << false << glow;
    QTest::newRow("light, full screen") << false << true << glow;
    QTest::newRow("dark, full screen") << true << true << glow;
}

void TestImageBrowserCell::foregroundBorderFollowsTheWindowLook()
{
    QFETCH(bool, dark);
    QFETCH(bool, fullScreen);
    QFETCH(QColor, border);
    PSImageBrowserCell c = cell();
    const auto layer = c.layerForType(LayerType::Foreground, {dark, fullScreen});
    QVERIFY(layer);
    // The foreground carries exactly one sublayer, a gradient, whose border and white glow are
    // checked below.
    QCOMPARE(layer->sublayers.size(), size_t(1));
    const PSImageBrowserCellLayer &glowLayer = layer->sublayers.front();
    QCOMPARE(glowLayer.kind, PSImageBrowserCellLayer::Kind::Gradient);
    QCOMPARE(glowLayer.borderColor, border);
    QCOMPARE(glowLayer.borderWidth, 1.0);
    QCOMPARE(glowLayer.shadowColor, QColor(Qt::white));
    QCOMPARE(glowLayer.shadowOffset, QPointF(0, 0));
    QCOMPARE(glowLayer.shadowOpacity, 1.0);
    QCOMPARE(glowLayer.shadowRadius, 3.0);
}

void TestImageBrowserCell::foregroundFrameIsRelativeToTheCell()
{
    PSImageBrowserCell c = cell();
    const auto layer = c.layerForType(LayerType::Foreground, {});
    QVERIFY(layer);
    // The foreground uses cell-local coordinates with origin (0, 0) and the cell's 175x175 size.
    // Its sublayer is the image frame moved by (-10, -20), then snapped with roundedRectValues.
    QCOMPARE(layer->frame, QRectF(0, 0, cellFrame.width(), cellFrame.height()));
    const QRectF r = c.imageFrame();
    QCOMPARE(layer->sublayers.front().frame, PSImageBrowserCell::roundedRectValues(QRectF(
                                                 r.x() - 10, r.y() - 20, r.width(), r.height())));
}

void TestImageBrowserCell::metaEntryNeverDrawsTheShadow()
{
    // A meta entry with no pathhash. The assertions depend on order: shouldDrawShadow is still
    // true here and is cleared only as a side effect of asking for a layer.
    PSImageBrowserCell meta = cell(PSImageBrowserCell::Ready, false, true, false);
    QVERIFY(meta.shouldDrawShadow()); // until a layer is asked for
    QVERIFY(!meta.shouldDrawOutline());
    // The Placeholder type returns no layer (see placeholderTypeHasNoLayer), yet the request still
    // updates the shadow flag.
    meta.layerForType(LayerType::Placeholder, {});
    QVERIFY(!meta.shouldDrawShadow());

    // Painted over white, the photo's shadow darkens the pixels just below its frame; the meta
    // entry's does not.
    auto pixelBelow = [](PSImageBrowserCell c) {
        // 220x220 is enough to cover the cell, whose far corner is at (185.5, 195.25).
        QImage canvas(220, 220, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        c.paint(painter, {});
        painter.end();
        const QRectF image = c.imageFrame();
        // The sample is taken 3 px below the image's bottom edge, at its horizontal centre, where
        // a downward shadow would darken the white canvas.
        return canvas.pixelColor(int(image.center().x()), int(image.bottom()) + 3);
    };
    QVERIFY(pixelBelow(cell()).lightness() < 250);
    QCOMPARE(pixelBelow(cell(PSImageBrowserCell::Ready, false, true, false)), QColor(Qt::white));
}

void TestImageBrowserCell::placeholderTypeHasNoLayer()
{
    PSImageBrowserCell c = cell();
    QVERIFY(!c.layerForType(LayerType::Placeholder, {}));
}

void TestImageBrowserCell::roundedRectValues_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("whole values stay") << QRectF(1, 2, 3, 4) << QRectF(1, 2, 3, 4);
    // Origins are floored and sizes ceiled: 1.7→1, 2.2→2, 3.1→4, 4.9→5. Negative origins also go
    // down, so -0.2 becomes -1.
    QTest::newRow("origin down, size up") << QRectF(1.7, 2.2, 3.1, 4.9) << QRectF(1, 2, 4, 5);
    QTest::newRow("negative origin rounds away from zero")
        << QRectF(-1.5, -0.2, 0.5, 0.01) << QRectF(-2, -1, 1, 1);
    // 10.00000001 is 10 in single precision: no extra pixel.
    QTest::newRow("single precision first")
        << QRectF(3.99999999, 0, 10.00000001, 1) << QRectF(4, 0, 10, 1);
}

void TestImageBrowserCell::roundedRectValues()
{
    QFETCH(QRectF, rect);
    QFETCH(QRectF, expected);
    QCOMPARE(PSImageBrowserCell::roundedRectValues(rect), expected);
}

void TestImageBrowserCell::imageFramesKeepProportionsInsideTheCell()
{
    for (const QSizeF &photo : {QSizeF(800, 600), QSizeF(600, 800), QSizeF(3000, 1000)}) {
        const PSImageBrowserCell c(cellFrame, photo, PSImageBrowserCell::Ready, false, false, true);
        const QRectF image = c.unroundedImageFrame();
        QVERIFY(cellFrame.contains(image));
        // Aspect ratios are compared at two decimals, for example 800/600 → 133 for both the frame
        // and the photo.
        QCOMPARE(qRound(image.width() / image.height() * 100),
                 qRound(photo.width() / photo.height() * 100));
        QCOMPARE(image.center(), cellFrame.center());
        // The selection frame stays inside the cell, so the blue frame never touches the photo.
        QVERIFY(cellFrame.adjusted(3, 3, -3, -3).contains(c.selectionFrame()) ||
                photo.width() / photo.height() > 2);
    }
}

void TestImageBrowserCell::undecodablePhotoPaintsAPlaceholder()
{
    // An empty photo size together with the Invalid state; painting must still produce a tile
    // inside the image frame.
    PSImageBrowserCell broken(cellFrame, QSizeF(), PSImageBrowserCell::Invalid, false, false, true);
    QImage canvas(220, 220, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    broken.paint(painter, {});
    painter.end();
    // A grey tile where the photo would be.
    const QPointF corner = broken.imageFrame().topLeft() + QPointF(3, 3);
    // The sample is 3 px inside the frame's top-left corner; a lightness below 240 on white shows
    // that something darker was painted.
    QVERIFY(canvas.pixelColor(corner.toPoint()).lightness() < 240);
}

void TestImageBrowserCell::shadowBehindAnOpaquePictureLooksTheSame_data()
{
    QTest::addColumn<QRectF>("picture");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<qreal>("scale");
    // The rows cover whole and fractional rectangles, a sideways offset, pictures smaller than the
    // 7 px blur or thinner than a pixel, and a painter scaled by 2.
    QTest::newRow("whole pixels") << QRectF(20, 16, 120, 90) << QPointF(0, 2.5) << 1.0;
    QTest::newRow("between pixels") << QRectF(20.5, 16.25, 119.5, 90.75) << QPointF(0, 2.5) << 1.0;
    QTest::newRow("shadow off to the side") << QRectF(20, 16, 120, 90) << QPointF(9, -6) << 1.0;
    QTest::newRow("smaller than the blur") << QRectF(40, 40, 3, 2) << QPointF(0, 2.5) << 1.0;
    QTest::newRow("thinner than two pixels") << QRectF(40.5, 30, 1, 40) << QPointF(0, 2.5) << 1.0;
    QTest::newRow("half a pixel wide") << QRectF(40, 30, 0.5, 40) << QPointF(0, 2.5) << 1.0;
    QTest::newRow("scaled painter") << QRectF(10, 8, 60, 45) << QPointF(0, 2.5) << 2.0;
}

void TestImageBrowserCell::shadowBehindAnOpaquePictureLooksTheSame()
{
    QFETCH(QRectF, picture);
    QFETCH(QPointF, offset);
    QFETCH(qreal, scale);
    const QColor shadow(0, 0, 0, 110);
    // The shadow and then the picture over it, the shadow drawn whole or around the picture.
    const auto render = [&](bool behind) {
        QImage canvas(180, 140, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(QColor(236, 236, 236));
        QPainter painter(&canvas);
        painter.scale(scale, scale);
        // Smooth pixmap transforms are enabled only for the scaled row, and identically in both
        // renders.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, scale != 1.0);
        if (behind)
            toolkit::DropShadow::paintBehind(painter, picture, shadow, 7, offset, picture);
        else
            toolkit::DropShadow::paint(painter, picture, shadow, 7, offset);
        painter.fillRect(picture, Qt::darkCyan);
        return canvas;
    };
    QCOMPARE(render(true), render(false));

    // Under a large picture, the shadow is not drawn at all.
    if (picture.width() < 100)
        return;
    QImage alone(180, 140, QImage::Format_ARGB32_Premultiplied);
    alone.fill(Qt::transparent);
    QPainter painter(&alone);
    toolkit::DropShadow::paintBehind(painter, picture, shadow, 7, offset, picture);
    painter.end();
    QCOMPARE(alone.pixel(picture.center().toPoint()), qRgba(0, 0, 0, 0));
}

void TestImageBrowserCell::scaleUpDownTransformer_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");
    // The transformer returns a float equal to (value − 32) × 0.5555…: 212 → 180 × 5/9 = 100, and
    // -40 stays -40.
    QTest::newRow("freezing point") << QVariant(32) << QVariant(0.0f);
    QTest::newRow("boiling point") << QVariant(212.0) << QVariant(100.0f);
    QTest::newRow("minus forty") << QVariant(-40) << QVariant(-40.0f);
    // true counts as 1, giving (1 − 32) × 5/9.
    QTest::newRow("true is one") << QVariant(true)
                                 << QVariant(float((1.0 - 32) * 0.5555555555555556));
    QTest::newRow("text with a number")
        << QVariant(QStringLiteral("50 degrees")) << QVariant(10.0f);
    QTest::newRow("text without a number reads 0")
        << QVariant(QStringLiteral("warm")) << QVariant(float(-32 * 0.5555555555555556));
    // An empty QVariant and a list both give an invalid QVariant rather than a number.
    QTest::newRow("no value") << QVariant() << QVariant();
    QTest::newRow("a list has no number") << QVariant(QVariantList{1, 2}) << QVariant();
}

void TestImageBrowserCell::scaleUpDownTransformer()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    // Only the list row logs this warning. ignoreMessage must be called before the transform,
    // otherwise the unexpected message fails the test.
    if (value.typeId() == QMetaType::QVariantList)
        QTest::ignoreMessage(QtWarningMsg, "Value (QVariantList) does not respond to -floatValue.");
    const QVariant result = PSScaleUpDownValueTransformer::transformedValue(value);
    QCOMPARE(result.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(result.typeId(), int(QMetaType::Float));
        QCOMPARE(result.toFloat(), expected.toFloat());
    }
    // The transformer reports that it is one-way; this is checked on every row.
    QVERIFY(!PSScaleUpDownValueTransformer::allowsReverseTransformation());
}

QTEST_MAIN(TestImageBrowserCell)
#include "tst_imagebrowsercell.moc"
