// glimmerfold-demo-photos FOLDER COUNT [FIRST]
//
// Writes COUNT sample photos for the demo into FOLDER, filed by date as a camera or sync tool
// does (yyyy/MM/dd/IMG_<n>.JPG): colourful 640 x 480 JPEGs with EXIF dates, a camera make and
// model and a GPS position. Photo numbers start at FIRST (default 1). The first ones are spread
// over the last year, newest last; with FIRST above 1 the photos are taken now, as if they had just
// arrived from a phone.
#include "common/PhotoFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cstdio>

namespace {

struct Place
{
    std::array<std::pair<int, int>, 3> latitude;
    std::array<std::pair<int, int>, 3> longitude;
};

// A landscape in a colour of its own: sky, a sun and two rows of hills.
QImage landscape(int n)
{
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int hue = (n * 47) % 360;
    QLinearGradient sky(0, 0, 0, 480);
    sky.setColorAt(0, QColor::fromHsv(hue, 120, 250));
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 180, 200));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv((hue + 180) % 360, 60, 255));
    painter.drawEllipse(QPointF(120 + (n * 53) % 400, 110), 48, 48);
    for (int row = 0; row < 2; ++row) {
        QPainterPath hills;
        const int base = 300 + row * 70;
        hills.moveTo(0, 480);
        for (int x = 0; x <= 640; x += 80)
            hills.lineTo(x, base - ((x / 80 + n + row) % 3) * 40);
        hills.lineTo(640, 480);
        painter.setBrush(QColor::fromHsv((hue + 100 + row * 20) % 360, 140, 120 - row * 30));
        painter.drawPath(hills);
    }
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    bool countOk = false;
    const int count = arguments.value(1).toInt(&countOk);
    const int first = arguments.size() > 2 ? arguments.at(2).toInt() : 1;
    if (arguments.size() < 2 || !countOk || count < 1 || first < 1) {
        std::fprintf(stderr, "usage: glimmerfold-demo-photos FOLDER COUNT [FIRST]\n");
        return 2;
    }
    const std::array<std::pair<QString, QString>, 3> cameras{{
        {QStringLiteral("Glimmer"), QStringLiteral("Pocket 7")},
        {QStringLiteral("Fennick"), QStringLiteral("X20")},
        {QStringLiteral("Halden"), QStringLiteral("M3 Mirrorless")},
    }};
    const std::array<Place, 4> places{{
        {{{{52, 1}, {31, 1}, {1234, 100}}}, {{{13, 1}, {24, 1}, {5678, 100}}}}, // Berlin
        {{{{38, 1}, {43, 1}, {100, 100}}}, {{{9, 1}, {8, 1}, {2000, 100}}}},    // Lisbon
        {{{{35, 1}, {0, 1}, {3600, 100}}}, {{{135, 1}, {46, 1}, {1200, 100}}}}, // Kyoto
        {{{{64, 1}, {8, 1}, {4500, 100}}}, {{{21, 1}, {56, 1}, {1000, 100}}}},  // Reykjavik
    }};
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime yearAgo = now.addDays(-365);
    for (int n = first; n < first + count; ++n) {
        const QDateTime taken = first == 1
                                    ? yearAgo.addSecs(qint64(365) * 24 * 3600 * n / (count + 1))
                                    : now.addSecs(n - first);
        PhotoFactory::Exif exif;
        exif.dateTimeOriginal = PhotoFactory::exifDate(taken);
        exif.dateTimeDigitized = exif.dateTimeOriginal;
        exif.make = cameras[n % cameras.size()].first;
        exif.model = cameras[n % cameras.size()].second;
        exif.latitude = places[n % places.size()].latitude;
        exif.longitude = places[n % places.size()].longitude;
        const QString path =
            QDir(arguments.at(0))
                .filePath(taken.toString(QStringLiteral("yyyy/MM/dd/")) +
                          QStringLiteral("IMG_%1.JPG").arg(n, 4, 10, QLatin1Char('0')));
        QDir().mkpath(QFileInfo(path).path());
        // Written under another name and renamed, so nobody reads a half-written photo.
        const QString partial = QFileInfo(path).path() + QStringLiteral("/.partial.jpg");
        if (!PhotoFactory::writeBytes(partial, PhotoFactory::jpegBytes(landscape(n), exif, 85)) ||
            !QFile::rename(partial, path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
