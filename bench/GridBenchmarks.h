#pragma once

#include <QString>

// Figures of the image grid: the first screen of thumbnails from a cold and from a warm desktop
// thumbnail cache, and scrolling through a large library with thumbnails made only for what
// comes into sight.
class GridBenchmarks
{
public:
    // Works in `folder`; `items` photos in the grid.
    static void run(const QString &folder, int items);
};
