/*
 * Paints solid black when dark is set, and otherwise tiles a 128-pixel grain that is built once
 * per process from a fixed seed, so every picture gets the same grain.
 */
#include "WindowBackground.h"

#include <QImage>
#include <QPainter>

void WindowBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (dark) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    static const QImage grain = [] {
        QImage tile(128, 128, QImage::Format_RGB32);
        quint32 noise = 7;
        for (int y = 0; y < tile.height(); ++y) {
            for (int x = 0; x < tile.width(); ++x) {
                noise = noise * 1664525u + 1013904223u;
                // noise >> 29 keeps the top three bits (0 to 7), so each pixel is a grey between
                // 234 and 241.
                const int v = 234 + int(noise >> 29);
                tile.setPixel(x, y, qRgb(v, v, v));
            }
        }
        return tile;
    }();
    painter.fillRect(rect(), QBrush(grain));
}
