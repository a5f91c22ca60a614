#pragma once

#include <QString>

// Figures of the assembled main window over a real library: the first scan under the progress
// sheet against the library's scan alone, the start up to the first painted grid against a plain
// grid's warm first screen, and the main-thread cost of a live reload of every loaded photo.
class MainWindowBenchmarks
{
public:
    // Works in `folder` with `photos` photos.
    static void run(const QString &folder, int photos);
};
