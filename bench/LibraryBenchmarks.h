#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Measures the photo library on a synthetic folder of `photoCount` small photos: the floors (what
// the work costs done by hand with the same libraries) and the library's own first scan, rescans,
// memory, full load and pages at the start and deep in the index, printing each ratio.
class LibraryBenchmarks
{
public:
    // Named costs of one run, in the order they were measured.
    using Figures = QList<QPair<QString, double>>;

    static Figures run(const QString &workFolder, int photoCount);
    // The first scan of a chosen folder whose photos lie in year/month/day folders, against the
    // same floors measured on that tree.
    static Figures runDatedTree(const QString &workFolder, int photoCount);

    // How each cost grew from the smaller library to the larger one.
    static void printGrowth(const Figures &smaller, int smallerCount, const Figures &larger,
                            int largerCount);
};
