#pragma once

#include <QString>

// Measures the widget feed on 12-megapixel photos against decoding the same files at the
// thumbnail size alone.
class FeedBenchmarks
{
public:
    static void run(const QString &workFolder, int photoCount = 16);
};
