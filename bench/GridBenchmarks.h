#pragma once

#include <QList>
#include <QString>

// Figures of the image grid: the first screen of thumbnails from a cold and from a warm desktop
// thumbnail cache, and scrolling through a large library with thumbnails made only for what
// comes into sight.
class GridBenchmarks
{
public:
    // The grid's sizes by name, smallest first; their indexes are the preference's values.
    static QStringList sizeNames();

    // Works in `folder`; `items` photos in the grid. Measures the first screens at the sizes
    // listed by index (all when empty), then scrolling.
    static void run(const QString &folder, int items, const QList<int> &sizes = {});
};
