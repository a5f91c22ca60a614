#pragma once

#include <QString>

#include <functional>
#include <vector>

// Prints benchmark figures, one per line: "name value unit", and ratios against their floors.
class BenchReport
{
public:
    static void figure(const QString &name, double value, const QString &unit);
    // "name measured/floor = ratio (target <= limit): ok|OVER"
    static void ratio(const QString &name, double measured, double floor, double limit);

    // Wall-clock milliseconds of one run of `work`.
    static double milliseconds(const std::function<void()> &work);
    // The median of `values`: one figure from several runs, which a shared machine's odd slow or
    // fast run does not move.
    static double median(std::vector<double> values);
    // The median of `runs` runs of `work`, in milliseconds: for work that takes about as long as
    // the machine's noise.
    static double medianMilliseconds(int runs, const std::function<void()> &work);
    // The process's peak resident memory in kilobytes, and a reset of that peak.
    static qint64 peakResidentKilobytes();
    static void resetPeakResident();
    static qint64 residentKilobytes();
    // Bytes of heap in use right now.
    static qint64 heapInUse();
};
