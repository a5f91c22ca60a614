#include "FeedBenchmarks.h"
#include "LibraryBenchmarks.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

// Prints the benchmark figures, one per line. Options: --photos N (default 10000).
int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption photos(QStringLiteral("photos"),
                                    QStringLiteral("Photos in the synthetic library."),
                                    QStringLiteral("count"), QStringLiteral("10000"));
    parser.addOption(photos);
    parser.process(app);

    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "cannot create a work folder\n");
        return 1;
    }
    LibraryBenchmarks::run(work.path(), parser.value(photos).toInt());
    FeedBenchmarks::run(work.path());
    return 0;
}
