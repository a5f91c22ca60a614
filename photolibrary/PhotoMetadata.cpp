/*
 * Turns an EXIF date text into a local-time QDateTime. Trailing padding is trimmed first, then the
 * fixed separator positions are checked, each numeric field is read digit by digit, and the parts
 * must form a real calendar date and clock time. Any failure gives an invalid QDateTime.
 */
#include "photolibrary/PhotoMetadata.h"

namespace photolibrary {

namespace {

// Reads exactly `count` decimal digits starting at `from`, for example "0815" gives 815. Any
// non-digit, including a sign or a space, fails and leaves *value untouched. The caller must keep
// the range inside `text`.
bool readNumber(QStringView text, qsizetype from, qsizetype count, int *value)
{
    int result = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        result = result * 10 + (c - u'0');
    }
    *value = result;
    return true;
}

} // namespace

QDateTime parseExifDate(QStringView text)
{
    // Cameras pad the text with spaces or NULs; the date itself is exactly 19 characters.
    while (!text.isEmpty() && (text.back() == QLatin1Char(' ') || text.back() == QChar(0)))
        text.chop(1);
    // The length of 19 and the separators at 4, 7, 10, 13 and 16 fix the layout, so only the digit
    // runs between them remain to be checked.
    if (text.size() != 19 || text.at(4) != QLatin1Char(':') || text.at(7) != QLatin1Char(':') ||
        text.at(10) != QLatin1Char(' ') || text.at(13) != QLatin1Char(':') ||
        text.at(16) != QLatin1Char(':'))
        return {};
    int year, month, day, hour, minute, second;
    if (!readNumber(text, 0, 4, &year) || !readNumber(text, 5, 2, &month) ||
        !readNumber(text, 8, 2, &day) || !readNumber(text, 11, 2, &hour) ||
        !readNumber(text, 14, 2, &minute) || !readNumber(text, 17, 2, &second))
        return {};
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // A text of all zeros passes the format checks above but is refused here, because month 0 and
    // day 0 make the date invalid.
    if (year == 0 || !date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::LocalTime);
}

} // namespace photolibrary
