/*
 * Times the photo preview inside a full main window built from MainWindowDesk. It steps through
 * one hundred 12-megapixel photos, with and without waiting for each picture, and compares that
 * with decoding each photo directly through PhotoImageLoader at the preview's on-screen size. It
 * then measures the resident-memory peak while stepping through 200-megapixel photos.
 * PreviewWindow rebuilds the database, scans it, shows the window and opens the preview at a row.
 * Steps are posted as ShowNextPhoto or ShowPreviousPhoto through the desk's notification center,
 * and every wait polls the presenter's isDecoding. Each part writes its photos into its own folder
 * and removes that folder afterwards.
 */
#include "PreviewBenchmarks.h"

#include "BenchReport.h"
#include "MainWindowDesk.h"
#include "SyntheticLibrary.h"

#include "browser/bus/EventCode.h"
#include "browser/bus/NotificationBasedActor.h"
#include "browser/grid/PSImageBrowserView.h"
#include "browser/mainwindow/MainWindowController.h"
#include "browser/mainwindow/MainWindowView.h"
#include "browser/preview/DragDropImageView.h"
#include "browser/preview/PreviewImageDecoder.h"
#include "browser/preview/PreviewPhotoPresenter.h"
#include "browser/window/GFAppWindow.h"
#include "common/LibraryWaiter.h"
#include "common/PhotoFactory.h"
#include "photolibrary/PSPhotostreamAccess.h"
#include "photolibrary/PhotoImageLoader.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <malloc.h>

using browser::MainWindowController;
using photolibrary::PhotoImageLoader;
using photolibrary::PSPhotostreamAccess;

namespace {

// Every benchmark window is resized to this. viewPixels reads the preview's actual pixel size
// inside it.
constexpr QSize windowSize(1280, 800);

// A main window over the photos of `photoFolder`, its first pages loaded, shown at `windowSize`.
struct PreviewWindow
{
    PreviewWindow(MainWindowDesk &desk, const QString &photoFolder, const QString &database,
                  int photos)
        : library(PSPhotostreamAccess::Locations{photoFolder, database})
    {
        // Starts from an empty database and scans to the end before the window is built, so the
        // window opens over a complete index.
        startAsNewProcess(database);
        LibraryWaiter::scanToTheEnd(library);
        window = std::make_unique<MainWindowController>(desk.services(library));
        window->window()->resize(windowSize);
        window->show();
        // Waits for at least the first 100 entities to load, or all of them when there are fewer
        // photos (3 for the huge set). Loading must also have stopped and the grid must show at
        // least one item.
        spinUntil([&] {
            return library.numberOfLoadedEntities() >= quint64(std::min(photos, 100)) &&
                   !library.loading() && window->countShownPhotostreamItems() > 0;
        });
    }
    // Releases the window before the library it was built over; member order would give the same
    // order.
    ~PreviewWindow() { window.reset(); }

    browser::PreviewPhotoPresenter &presenter() const { return *window->previewPhoto(); }
    void open(quint64 index)
    {
        // Opens the preview the way a double-click on cell `index` does. Every figure below needs
        // an open preview, so a preview that does not open aborts the whole run.
        window->cellWasDoubleClickedAtIndex(window->view()->imageBrowserView(), index);
        if (!window->previewCurrentlyIsShown())
            qFatal("the preview did not open");
        spinUntil([&] { return !presenter().isDecoding(); });
    }
    // One step to the next photo, waiting until its picture is in.
    void stepAndWait(browser::NotificationCenter &center)
    {
        // A temporary actor posts the step through the shared center. The wait then holds until
        // the presenter has finished decoding the new picture.
        browser::NotificationBasedActor(&center).post(browser::ShowNextPhoto);
        spinUntil([&] { return !presenter().isDecoding(); });
    }
    QSize viewPixels() const
    {
        const QWidget *view = window->view()->fullImage();
        // Multiplies the widget's logical size by its device pixel ratio. For example, 1280 x 760
        // logical pixels at a ratio of 2 give 2560 x 1520, the bounds the direct decodes are sized
        // to.
        return view->size() * view->devicePixelRatioF();
    }

    PSPhotostreamAccess library;
    std::unique_ptr<MainWindowController> window;
};

// One 200-megapixel photo, textured so that it decodes as a real one does, written as `count`
// files. The picture is gone from memory when this returns.
void writeHugePhotos(const QString &folder, int count)
{
    QByteArray bytes;
    {
        // 16384 x 12288 is about 201 million pixels, about 604 MB in RGB888. The image lives only
        // inside this block, which ends before any file is written.
        QImage image(16384, 12288, QImage::Format_RGB888);
        quint32 noise = 2024;
        for (int y = 0; y < image.height(); ++y) {
            uchar *line = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                // Advances a 32-bit pseudo-random state. Its top four bits (0 to 15) add grain to
                // the smooth gradients, so the JPEG does not compress to almost nothing; each
                // channel wraps into a byte.
                noise = noise * 1664525u + 1013904223u;
                const int grain = int(noise >> 28);
                line[3 * x] = uchar(x / 64 + grain);
                line[3 * x + 1] = uchar(y / 48 + grain);
                line[3 * x + 2] = uchar((x + y) / 96 + grain);
            }
        }
        bytes = PhotoFactory::jpegBytes(image, {}, 85);
    }
    QDir root(folder);
    for (int i = 0; i < count; ++i) {
        const QString asset = QStringLiteral("huge%1").arg(i);
        root.mkpath(asset);
        PhotoFactory::writeBytes(root.filePath(asset + QStringLiteral("/IMG_H%1.JPG").arg(i)),
                                 bytes);
    }
    // Returns freed heap pages to the system, so the encoded image's memory does not count toward
    // the resident figures measured later.
    malloc_trim(0);
}

} // namespace

void PreviewBenchmarks::run(const QString &folder)
{
    MainWindowDesk desk(folder);
    const QString database = QDir(folder).filePath(QStringLiteral("preview.sqlite3"));

    // 100 photos of 12 megapixels, one step at a time, each step waiting for its picture.
    {
        const QString photoFolder = QDir(folder).filePath(QStringLiteral("large")) + u'/';
        constexpr int photos = 100;
        const QStringList paths = SyntheticLibrary::writeLargePhotos(photoFolder, photos);
        PreviewWindow preview(desk, photoFolder, database, photos);
        preview.open(0);
        const double stepping = BenchReport::milliseconds([&] {
            for (int i = 1; i < photos; ++i)
                preview.stepAndWait(desk.center);
        });
        // The time is divided by photos - 1 because open(0) shows the first photo outside the
        // timing; the 99 steps cover photos 1 to 99.
        const double perStep = stepping / (photos - 1);
        const QSize bounds = preview.viewPixels();
        const double decoding = BenchReport::milliseconds([&] {
            for (const QString &path : paths) {
                // Each file is decoded at the size shownSize computes from its display size and
                // the preview's pixel bounds. A file whose display size cannot be read passes an
                // empty QSize.
                const QSize size = browser::PreviewImageDecoder::shownSize(
                    PhotoImageLoader::displaySize(path).value_or(QSize()), bounds);
                PhotoImageLoader::loadScaled(path, size);
            }
        });
        const double perDecode = decoding / photos;
        BenchReport::figure(QStringLiteral("preview step, 12 MP photo (picture in)"), perStep,
                            QStringLiteral("ms"));
        BenchReport::figure(QStringLiteral("decode of a 12 MP photo at the window's size"),
                            perDecode, QStringLiteral("ms"));
        BenchReport::ratio(QStringLiteral("  step / decode at the window's size"), perStep,
                           perDecode, 1.5);

        // Steps faster than pictures decode: only the last one's picture is waited for.
        preview.open(0);
        const double rapid = BenchReport::milliseconds([&] {
            for (int i = 1; i < photos; ++i)
                browser::NotificationBasedActor(&desk.center).post(browser::ShowNextPhoto);
            spinUntil([&] { return !preview.presenter().isDecoding(); });
        });
        BenchReport::figure(QStringLiteral("99 steps at once, to the last picture"), rapid,
                            QStringLiteral("ms"));
        BenchReport::ratio(QStringLiteral("  99 steps at once / one decode"), rapid, perDecode,
                           3.0);
        QDir(photoFolder).removeRecursively();
    }

    // 200-megapixel photos: the peak memory while stepping through them.
    {
        const QString photoFolder = QDir(folder).filePath(QStringLiteral("huge")) + u'/';
        constexpr int photos = 3;
        QElapsedTimer making;
        making.start();
        writeHugePhotos(photoFolder, photos);
        BenchReport::figure(QStringLiteral("200 MP photos written (one picture, copies)"), photos,
                            QStringLiteral("photos"));
        PreviewWindow preview(desk, photoFolder, database, photos);
        // Trims the heap once the window is built, so the `before` baseline excludes freed blocks.
        // The peak is reset next, so it covers only the stepping that follows.
        malloc_trim(0);
        const qint64 before = BenchReport::residentKilobytes();
        BenchReport::resetPeakResident();
        preview.open(0);
        const double stepping = BenchReport::milliseconds([&] {
            for (int i = 1; i < photos; ++i)
                preview.stepAndWait(desk.center);
        });
        // Back and forth without waiting, so that superseded decodes overlap.
        for (int i = 0; i < 4; ++i) {
            browser::NotificationBasedActor(&desk.center).post(browser::ShowPreviousPhoto);
            browser::NotificationBasedActor(&desk.center).post(browser::ShowNextPhoto);
        }
        spinUntil([&] { return !preview.presenter().isDecoding(); });
        // Besides the presenter's flag, waits for the decoder's outstanding work, so superseded
        // decodes have also finished before the peak is read.
        preview.presenter().decoder().waitForDone(600000);
        const qint64 peak = BenchReport::peakResidentKilobytes();
        // 16384 x 12288 pixels at 4 bytes each is 786432 kB, about 768 MB. The peak growth is
        // reported as a share of it.
        const double wholePicture = 16384.0 * 12288.0 * 4 / 1024.0; // kB, decoded whole
        BenchReport::figure(QStringLiteral("preview step, 200 MP photo (picture in)"),
                            stepping / (photos - 1), QStringLiteral("ms"));
        BenchReport::figure(QStringLiteral("resident before stepping through 200 MP photos"),
                            double(before) / 1024.0, QStringLiteral("MB"));
        BenchReport::figure(QStringLiteral("peak resident stepping through 200 MP photos"),
                            double(peak) / 1024.0, QStringLiteral("MB"));
        BenchReport::ratio(QStringLiteral("  peak growth / one whole decoded 200 MP photo"),
                           double(peak - before), wholePicture, 0.1);
        QDir(photoFolder).removeRecursively();
    }
}
