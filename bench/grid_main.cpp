/*
 * Runs the grid, main window and preview benchmarks in a throwaway work folder, each in a
 * subfolder of its own, after checking the command line. The --size names become indexes into
 * GridBenchmarks::sizeNames() before any work starts, so a bad name ends the program with code 2
 * and nothing is measured.
 */
#include "BenchWorkFolder.h"
#include "GridBenchmarks.h"
#include "MainWindowBenchmarks.h"
#include "PreviewBenchmarks.h"
#include "platform/LocalTimeZone.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <cstdio>

// Prints the image grid's, the main window's and the preview's benchmark figures, one per line.
// Options: --items N (default 10000); --preview-only for the preview's figures alone, --grid-only
// for the grid's; --size NAME (small, medium or large, repeatable) for the grid's first screens at
// those sizes only.
int main(int argc, char *argv[])
{
    platform::LocalTimeZone::readOnce();
    // Set before the application object exists, since Qt picks its platform plugin when that
    // object is built; the benchmarks then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption items(QStringLiteral("items"), QStringLiteral("Photos in the grid."),
                                   QStringLiteral("count"), QStringLiteral("10000"));
    parser.addOption(items);
    const QCommandLineOption previewOnly(QStringLiteral("preview-only"),
                                         QStringLiteral("Only the preview's figures."));
    parser.addOption(previewOnly);
    const QCommandLineOption gridOnly(QStringLiteral("grid-only"),
                                      QStringLiteral("Only the image grid's figures."));
    parser.addOption(gridOnly);
    const QString sizeNames = GridBenchmarks::sizeNames().join(QStringLiteral(", "));
    const QCommandLineOption size(
        QStringLiteral("size"),
        QStringLiteral("Measure the grid's first screens at this size only (%1); repeatable.")
            .arg(sizeNames),
        QStringLiteral("name"));
    parser.addOption(size);
    // Ends the program itself on --help or on an unknown option.
    parser.process(app);
    QList<int> sizes;
    for (const QString &name : parser.values(size)) {
        const int index = int(GridBenchmarks::sizeNames().indexOf(name));
        if (index < 0) {
            std::fprintf(stderr, "unknown size '%s': use one of %s\n", qPrintable(name),
                         qPrintable(sizeNames));
            return 2;
        }
        // The indexes keep the order and repeats of the command line; with no --size the list
        // stays empty.
        sizes << index;
    }

    const BenchWorkFolder work;
    if (!work.isValid()) {
        std::fprintf(stderr, "cannot create a work folder\n");
        return 1;
    }
    // A count that is not a number reads as 0 and is raised to 1, as is any negative count.
    const int count = std::max(1, parser.value(items).toInt());
    QDir(work.path()).mkpath(QStringLiteral("grid"));
    QDir(work.path()).mkpath(QStringLiteral("mainwindow"));
    // --preview-only skips both the grid and the main window; --grid-only returns before the main
    // window and the preview, so no preview folder is made.
    if (!parser.isSet(previewOnly)) {
        GridBenchmarks::run(QDir(work.path()).filePath(QStringLiteral("grid")), count, sizes);
        if (parser.isSet(gridOnly))
            return 0;
        MainWindowBenchmarks::run(QDir(work.path()).filePath(QStringLiteral("mainwindow")), count);
    }
    QDir(work.path()).mkpath(QStringLiteral("preview"));
    PreviewBenchmarks::run(QDir(work.path()).filePath(QStringLiteral("preview")));
    return 0;
}
