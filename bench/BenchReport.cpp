/*
 * Prints each figure or ratio as one line on standard output, flushed at once, and measures with
 * three sources: QElapsedTimer for wall-clock time, /proc/self/status and /proc/self/clear_refs
 * for resident memory, and glibc's mallinfo2 for the heap. Timed work runs once per call, and
 * medianMilliseconds gathers several such times into one figure through median.
 */
#include "BenchReport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <malloc.h>

namespace {

// Scans the status lines for the one that starts with `field`: for "VmHWM:   5120 kB" the rest
// trims to "5120 kB", whose first word gives 5120. Returns -1 if the file cannot be opened or no
// line matches.
qint64 statusField(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

void BenchReport::figure(const QString &name, double value, const QString &unit)
{
    std::printf("%-44s %12.2f %s\n", qPrintable(name), value, qPrintable(unit));
    std::fflush(stdout);
}

void BenchReport::ratio(const QString &name, double measured, double floor, double limit)
{
    // A floor of zero or less gives a ratio of 0 rather than a division by zero.
    const double r = floor > 0 ? measured / floor : 0;
    std::printf("%-44s %12.2f x  (%.1f / %.1f, target <= %g x): %s\n", qPrintable(name), r,
                measured, floor, limit, r <= limit ? "ok" : "OVER");
    std::fflush(stdout);
}

double BenchReport::milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

double BenchReport::medianMilliseconds(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
        times.push_back(milliseconds(work));
    return median(std::move(times));
}

double BenchReport::median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + qsizetype(values.size() / 2);
    // nth_element leaves the upper middle value at `middle` and only values no greater than it in
    // front of it.
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1)
        return *middle;
    // For an even count the lower middle value is the largest in front of `middle`: {4,1,3,2}
    // gives 3 at index 2 and 2 in front of it, so (3+2)/2 = 2.5.
    return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

qint64 BenchReport::peakResidentKilobytes()
{
    return statusField("VmHWM:");
}

qint64 BenchReport::residentKilobytes()
{
    return statusField("VmRSS:");
}

void BenchReport::resetPeakResident()
{
    // Writing "5" resets the kernel's peak resident size, so VmHWM then counts from now.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

qint64 BenchReport::heapInUse()
{
    return qint64(mallinfo2().uordblks);
}
