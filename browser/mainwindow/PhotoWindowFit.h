#pragma once

#include <QRect>
#include <QSizeF>

namespace browser {

// Where the window goes when it is fitted to the previewed photo: its height stays, its width
// takes the photo's proportions (rounded up to a whole pixel, computed in single precision as the
// window system does), and it stays centred on its old centre, pushed left where it would pass the
// right edge of the screen's available area but never past that area's left edge.
class PhotoWindowFit
{
public:
    // The new frame for a window at `frame` showing a photo of `photo`, on a screen whose area
    // for windows is `available`. The frame itself for a photo without size.
    static QRect fittedFrame(const QSizeF &photo, const QRect &frame, const QRect &available);
};

} // namespace browser
