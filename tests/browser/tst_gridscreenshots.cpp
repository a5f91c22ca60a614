#include "FakeImageBrowserDataSource.h"
#include "GalleryPhotos.h"
#include "WindowBackground.h"

#include "browser/bus/NotificationCenter.h"
#include "browser/grid/PSImageBrowserModel.h"
#include "browser/grid/PSImageBrowserView.h"
#include "browser/preview/PreviewControlBar.h"
#include "browser/preview/PreviewOverlayController.h"
#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/UserDefaults.h"
#include "browser/settings/UserDefaultsController.h"
#include "browser/window/GFAppWindow.h"

#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace browser;

namespace {

// Where the pictures go: the build tree's tests/artifacts.
QString artifactsFolder()
{
    const QString folder = QStringLiteral(GLIMMERFOLD_ARTIFACTS_DIR);
    QDir().mkpath(folder);
    return folder;
}

} // namespace

class TestGridScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void gridInEverySizeAndLook_data();
    void gridInEverySizeAndLook();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_photos;
};

void TestGridScreenshots::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("cache"))));
    m_photos = GalleryPhotos::write(m_dir->filePath(QStringLiteral("photos")), 44);
    // One photo whose file is damaged.
    QFile::resize(m_photos[6], 300);
}

void TestGridScreenshots::cleanupTestCase()
{
    qunsetenv("XDG_CACHE_HOME");
    m_dir.reset();
}

void TestGridScreenshots::gridInEverySizeAndLook_data()
{
    QTest::addColumn<int>("previewSize");
    QTest::addColumn<bool>("dark");
    for (const bool dark : {false, true}) {
        for (int size = 0; size <= 2; ++size) {
            const char *names[] = {"small", "medium", "large"};
            QTest::addRow("grid-%s-%s", dark ? "dark" : "light", names[size]) << size << dark;
        }
    }
}

void TestGridScreenshots::gridInEverySizeAndLook()
{
    QFETCH(int, previewSize);
    QFETCH(bool, dark);
    UserDefaults defaults(m_dir->filePath(QStringLiteral("defaults.conf")));
    BrowserDefaults::registerDefaults(defaults);
    defaults.setInteger(BrowserDefaults::previewSize(), previewSize);
    UserDefaultsController controller(defaults);
    NotificationCenter center;

    FakeImageBrowserDataSource source;
    for (const QString &path : std::as_const(m_photos))
        source.items << FakeImageBrowserDataSource::photo(path);
    source.items << FakeImageBrowserDataSource::metaEntry(
        GalleryPhotos::showMoreImage(QSize(400, 400)));

    GFAppWindow window(nullptr, &center);
    window.setWindowTitle(QStringLiteral("Glimmerfold"));
    auto *background = new WindowBackground;
    background->dark = dark;
    window.setContentView(background);
    auto *grid = new PSImageBrowserView(background, &controller);
    grid->setBackgroundColor(Qt::transparent);
    grid->setContentInsets(43);
    grid->setDataSource(&source);
    window.setAppearance(dark ? GFAppWindow::Appearance::VibrantDark
                              : GFAppWindow::Appearance::Aqua);
    window.resize(1000, 680);
    grid->setGeometry(background->rect());
    grid->setSelectionIndexes({1, 2, 9}, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    grid->setGeometry(background->rect());

    // Every cell in sight finished (or failed) before the picture is taken.
    auto allSettled = [&] {
        const auto [begin, end] = grid->visibleItemRange();
        for (int row = begin; row < end; ++row) {
            if (grid->model()->index(row, 0).data(PSImageBrowserModel::CellStateRole).toInt() ==
                PSImageBrowserCell::NoImage)
                return false;
        }
        return end > begin;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allSettled(), 30000);
    QTest::qWait(0);
    QImage shot;
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        shot = window.grab().toImage();
    else
        shot = window.screen()->grabWindow(window.winId()).toImage();
    QVERIFY(!shot.isNull());
    const QString file =
        QDir(artifactsFolder())
            .filePath(QString::fromLatin1(QTest::currentDataTag()) + QLatin1Char('-') +
                      QGuiApplication::platformName() + QStringLiteral(".png"));
    QVERIFY(shot.save(file));
    qInfo("saved %s", qPrintable(file));

    // The selected cells carry the blue frame, the others do not.
    const QRect selected =
        grid->itemFrameAtIndex(1).translated(grid->viewport()->mapTo(&window, QPoint()));
    const QRectF cell = grid->cellFrameInItemRect(selected);
    QCOMPARE(shot.pixelColor(cell.center().toPoint().x(), int(cell.top()) + 1),
             QColor(73, 157, 227));
    const QRect plain =
        grid->itemFrameAtIndex(3).translated(grid->viewport()->mapTo(&window, QPoint()));
    const QRectF plainCell = grid->cellFrameInItemRect(plain);
    QVERIFY(shot.pixelColor(plainCell.center().toPoint().x(), int(plainCell.top()) + 1) !=
            QColor(73, 157, 227));
}

QTEST_MAIN(TestGridScreenshots)
#include "tst_gridscreenshots.moc"
