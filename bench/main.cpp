#include "BenchWorkFolder.h"
#include "FeedBenchmarks.h"
#include "LibraryBenchmarks.h"
#include "platform/LocalTimeZone.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>

// Prints the benchmark figures, one per line. Options: --photos N[,M...] (default 10000,100000):
// the library is measured at each size, then each cost's growth from the first size to the last;
// --feed-only for the widget feed's figures alone.
int main(int argc, char *argv[])
{
    platform::LocalTimeZone::readOnce();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption photos(QStringLiteral("photos"),
                                    QStringLiteral("Photos in the synthetic library, one "
                                                   "run per comma-separated size."),
                                    QStringLiteral("counts"), QStringLiteral("10000,100000"));
    parser.addOption(photos);
    const QCommandLineOption feedOnly(QStringLiteral("feed-only"),
                                      QStringLiteral("Only the widget feed's figures."));
    parser.addOption(feedOnly);
    parser.process(app);

    const BenchWorkFolder work;
    if (!work.isValid()) {
        std::fprintf(stderr, "cannot create a work folder\n");
        return 1;
    }
    QList<int> counts;
    for (const QString &text : parser.value(photos).split(QLatin1Char(','))) {
        bool ok = false;
        const int count = text.trimmed().toInt(&ok);
        if (!ok || count < 1) {
            std::fprintf(stderr, "--photos takes positive numbers separated by commas\n");
            return 1;
        }
        counts.append(count);
    }
    if (parser.isSet(feedOnly)) {
        FeedBenchmarks::run(work.path());
        return 0;
    }
    QList<LibraryBenchmarks::Figures> figures;
    for (const int count : std::as_const(counts)) {
        const QString folder = QDir(work.path()).filePath(QString::number(count));
        QDir().mkpath(folder);
        figures.append(LibraryBenchmarks::run(folder, count));
        QDir(folder).removeRecursively(); // 100,000 photos take room; the next size starts clean
    }
    // A chosen folder filed by date, at 10,000 photos: the size a person's camera folder has.
    {
        const QString folder = QDir(work.path()).filePath(QStringLiteral("dated"));
        QDir().mkpath(folder);
        LibraryBenchmarks::runDatedTree(folder, 10000);
        QDir(folder).removeRecursively();
    }
    if (counts.size() > 1)
        LibraryBenchmarks::printGrowth(figures.first(), counts.first(), figures.last(),
                                       counts.last());
    FeedBenchmarks::run(work.path());
    return 0;
}
