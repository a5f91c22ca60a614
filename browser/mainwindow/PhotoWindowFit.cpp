#include "browser/mainwindow/PhotoWindowFit.h"

#include <cmath>

namespace browser {

QRect PhotoWindowFit::fittedFrame(const QSizeF &photo, const QRect &frame, const QRect &available)
{
    if (photo.width() <= 0 || photo.height() <= 0 || frame.height() <= 0)
        return frame;
    const float width =
        std::ceil(float(photo.width()) * float(frame.height()) / float(photo.height()));
    const int newWidth = int(width);
    int x = frame.x() + int(std::ceil(float(frame.width() - newWidth) / 2.0f));
    // The available area's right edge, as a frame's x plus its width reaches it.
    const int right = available.x() + available.width();
    if (x + newWidth > right)
        x = right - newWidth;
    x = std::max(x, available.x());
    return {x, frame.y(), newWidth, frame.height()};
}

} // namespace browser
