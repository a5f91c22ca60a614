#pragma once

#include <QImage>
#include <QSize>

namespace browser {

// `image` scaled smoothly to exactly `size`. Enlarging, as a small embedded preview stands in
// for a larger cell, blends the four nearest pixels with their centres lined up, a few times
// faster than Qt's smooth scaling; anything else is Qt's smooth scaling. Thread-safe.
QImage smoothlyScaled(const QImage &image, const QSize &size);

} // namespace browser
