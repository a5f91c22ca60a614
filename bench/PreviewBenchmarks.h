#pragma once

#include <QString>

// Figures of the preview over real photos in a main window: stepping through 100 photos of 12
// megapixels, a picture at a time, against decoding each at the window's size alone; stepping
// on without waiting; and the peak memory while stepping through 200-megapixel photos.
class PreviewBenchmarks
{
public:
    // Works in `folder`.
    static void run(const QString &folder);
};
