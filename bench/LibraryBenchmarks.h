#pragma once

#include <QString>

// Measures the photo library on a synthetic folder of `photoCount` small photos: the floors (what
// the work costs done by hand with the same libraries) and the library's own first scan, rescans,
// memory and full load, printing each ratio.
class LibraryBenchmarks
{
public:
    static void run(const QString &workFolder, int photoCount);
};
