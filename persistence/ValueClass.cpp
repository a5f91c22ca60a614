/*
 * Implements the value adapters: fixed singletons for text, numbers, dates and the two byte
 * classes, plus archive adapters made on demand, one per streamable Qt type. named() maps a stored
 * class name to an adapter, and forValue() maps a value's type to one. Each adapter turns values
 * into column text or a blob and back. Numbers and dates are written as locale-independent text
 * and read back by numberFromText and dateFromStorageText.
 */
#include "persistence/ValueClass.h"

#include <QDataStream>
#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QLocale>
#include <QMutex>

#include <charconv>
#include <limits>
#include <memory>

namespace persistence {

namespace {

// The shortest text that reads back as the same number, independent of the locale.
template<typename Real>
QString shortestText(Real value)
{
    // The shortest form of any double or float fits easily in 64 characters, so to_chars cannot
    // run out of room and result.ptr marks the end of the digits.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

class StringClass final : public ValueClass
{
public:
    QString className() const override { return QStringLiteral("NSString"); }
    QString columnTypeForObjectStorage() const override { return QStringLiteral("TEXT"); }
    bool shouldBeStoredInBlob() const override { return false; }
    QString sqlColumnRepresentationOfSelf(const QVariant &value) const override
    {
        return value.toString();
    }
    QVariant objectWithSqlColumnRepresentation(const QString &text) const override { return text; }
};

class NumberClass final : public ValueClass
{
public:
    QString className() const override { return QStringLiteral("NSNumber"); }
    QString columnTypeForObjectStorage() const override { return QStringLiteral("REAL"); }
    bool shouldBeStoredInBlob() const override { return false; }
    QString sqlColumnRepresentationOfSelf(const QVariant &value) const override
    {
        // Booleans are written as 1 or 0 and reals in their shortest form. Unsigned types go
        // through toULongLong, so a quint64 above the signed range keeps its digits
        // (18446744073709551615 rather than -1). Every other number goes through toLongLong.
        switch (value.metaType().id()) {
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::Double:
            return shortestText(value.toDouble());
        case QMetaType::Float:
            return shortestText(value.toFloat());
        case QMetaType::ULongLong:
        case QMetaType::ULong:
        case QMetaType::UInt:
            return QString::number(value.toULongLong());
        default:
            return QString::number(value.toLongLong());
        }
    }
    QVariant objectWithSqlColumnRepresentation(const QString &text) const override
    {
        // Reads "3" back as the integer 3 and "2.5" as the double 2.5; the written type is not
        // kept, so a stored bool comes back as an integer.
        return numberFromText(text);
    }
};

class DateClass final : public ValueClass
{
public:
    QString className() const override { return QStringLiteral("NSDate"); }
    QString columnTypeForObjectStorage() const override { return QStringLiteral("REAL"); }
    bool shouldBeStoredInBlob() const override { return false; }
    QString sqlColumnRepresentationOfSelf(const QVariant &value) const override
    {
        return dateToStorageText(value.toDateTime());
    }
    QVariant objectWithSqlColumnRepresentation(const QString &text) const override
    {
        const QDateTime date = dateFromStorageText(text);
        // Text that is not a store date reads as a null QVariant rather than an invalid QDateTime.
        return date.isValid() ? QVariant(date) : QVariant();
    }
};

class DataClass final : public ValueClass
{
public:
    // Bytes go out and come back unchanged as a blob; the name is the only thing that differs
    // between NSData and NSMutableData.
    explicit DataClass(QString name)
        : m_name(std::move(name))
    {}
    QString className() const override { return m_name; }
    QString columnTypeForObjectStorage() const override { return QStringLiteral("TEXT"); }
    bool shouldBeStoredInBlob() const override { return true; }
    QByteArray sqlBlobRepresentationOfSelf(const QVariant &value) const override
    {
        return value.toByteArray();
    }
    QVariant objectWithSQLBlobRepresentation(const QByteArray &bytes) const override
    {
        return bytes;
    }

private:
    QString m_name;
};

// Any other streamable type: a small archive holding the value under its class name.
class ArchiveClass final : public ValueClass
{
public:
    explicit ArchiveClass(QMetaType type)
        : m_type(type)
        , m_name(QString::fromLatin1(type.name()))
    {}
    QString className() const override { return m_name; }
    QString columnTypeForObjectStorage() const override { return QStringLiteral("BLOB"); }
    bool shouldBeStoredInBlob() const override { return true; }
    bool hasColumnRepresentation() const override { return false; }
    QByteArray sqlBlobRepresentationOfSelf(const QVariant &value) const override
    {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // The class name goes first so that reading can check the blob was written by this
        // adapter; the QVariant carries its own type.
        stream << m_name << value;
        return bytes;
    }
    QVariant objectWithSQLBlobRepresentation(const QByteArray &bytes) const override
    {
        if (bytes.isEmpty())
            return {};
        QDataStream stream(bytes);
        QString key;
        QVariant value;
        stream >> key >> value;
        // A damaged stream, another class's name, or a value of a different type all read as a
        // null QVariant.
        if (stream.status() != QDataStream::Ok || key != m_name || value.metaType() != m_type)
            return {};
        return value;
    }

private:
    QMetaType m_type;
    QString m_name;
};

bool isNumberType(int typeId)
{
    switch (typeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Process-wide singletons; named() and forValue() hand out pointers to these.
const StringClass stringClass;
const NumberClass numberClass;
const DateClass dateClass;
const DataClass dataClass(QStringLiteral("NSData"));
const DataClass mutableDataClass(QStringLiteral("NSMutableData"));

// Archive adapters are created on the first request for each type id and kept for the life of the
// process, so a returned pointer stays valid; the mutex lets any thread ask. Unknown or
// non-streamable types get null.
const ValueClass *archiveClassFor(QMetaType type)
{
    if (!type.isValid() || !type.hasRegisteredDataStreamOperators())
        return nullptr;
    static QMutex mutex;
    static QHash<int, std::shared_ptr<const ArchiveClass>> classes;
    QMutexLocker lock(&mutex);
    auto &entry = classes[type.id()];
    if (!entry)
        entry = std::make_shared<const ArchiveClass>(type);
    return entry.get();
}

// Reads exactly count ASCII digits starting at from. It only ever clears *ok and never sets it, so
// one flag can gather several calls; on a short text or a non-digit it returns 0.
int parseDigits(QStringView text, qsizetype from, qsizetype count, bool *ok)
{
    if (from + count > text.size()) {
        *ok = false;
        return 0;
    }
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            *ok = false;
            return 0;
        }
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// The leading number of a text, as NSString's doubleValue and longLongValue read it: leading
// white space is skipped, the longest number prefix counts, and no number reads as 0.
template<typename Number>
Number leadingNumber(const QByteArray &utf8)
{
    const char *begin = utf8.constData();
    const char *end = begin + utf8.size();
    // std::from_chars accepts neither leading white space nor a plus sign, so both are skipped
    // first: "  +12abc" reads as 12.
    while (begin < end && (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r'))
        ++begin;
    if (begin < end && *begin == '+')
        ++begin;
    Number value{};
    const auto result = std::from_chars(begin, end, value);
    // An integer out of range saturates according to its sign; a real out of range falls through
    // and reads as 0, as does text with no number at all.
    if (result.ec == std::errc::result_out_of_range) {
        if constexpr (std::is_integral_v<Number>)
            return (begin < end && *begin == '-') ? std::numeric_limits<Number>::min()
                                                  : std::numeric_limits<Number>::max();
    }
    return result.ec == std::errc() ? value : Number{};
}

} // namespace

// The defaults return empty values; each adapter overrides only the direction it uses, column text
// or blob.
QString ValueClass::sqlColumnRepresentationOfSelf(const QVariant &) const
{
    return {};
}

QByteArray ValueClass::sqlBlobRepresentationOfSelf(const QVariant &) const
{
    return {};
}

QVariant ValueClass::objectWithSqlColumnRepresentation(const QString &) const
{
    return {};
}

QVariant ValueClass::objectWithSQLBlobRepresentation(const QByteArray &) const
{
    return {};
}

const ValueClass *ValueClass::named(const QString &className)
{
    // NSMutableString reads through the plain string adapter, while NSMutableData keeps an adapter
    // of its own so its name survives. Any other name is looked up as a Qt type name for an
    // archive.
    if (className == QLatin1String("NSString") || className == QLatin1String("NSMutableString"))
        return &stringClass;
    if (className == QLatin1String("NSNumber"))
        return &numberClass;
    if (className == QLatin1String("NSDate"))
        return &dateClass;
    if (className == QLatin1String("NSData"))
        return &dataClass;
    if (className == QLatin1String("NSMutableData"))
        return &mutableDataClass;
    return archiveClassFor(QMetaType::fromName(className.toLatin1()));
}

const ValueClass *ValueClass::forValue(const QVariant &value)
{
    const int typeId = value.metaType().id();
    if (typeId == QMetaType::QString)
        return &stringClass;
    if (isNumberType(typeId))
        return &numberClass;
    if (typeId == QMetaType::QDateTime)
        return &dateClass;
    // A byte array is always reported as NSData, never as NSMutableData.
    if (typeId == QMetaType::QByteArray)
        return &dataClass;
    // Lists and maps get no adapter: they are stored as collections, not as one value.
    if (typeId == QMetaType::QVariantList || typeId == QMetaType::QVariantMap)
        return nullptr;
    return archiveClassFor(value.metaType());
}

bool isNumber(const QVariant &value)
{
    return isNumberType(value.metaType().id());
}

QString dateToStorageText(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    const QDateTime local = date.toLocalTime();
    const QDate day = local.date();
    const QTime time = local.time();
    // put writes exactly as many digits as it is asked for, so a year outside 0 to 9999 would lose
    // its sign or leading digits; such years go through asprintf instead.
    if (day.year() < 0 || day.year() > 9999)
        return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d0", day.year(), day.month(),
                                 day.day(), time.hour(), time.minute(), time.second(), time.msec());
    // "yyyy-MM-dd HH:mm:ss.zzz0", written digit by digit: every stored record writes several
    // dates, and formatted printing costs more than the row write itself.
    QString text(24, Qt::Uninitialized);
    QChar *out = text.data();
    // put fills its digits from the right, padding with zeros: put(7, 2) writes 07 and put(89, 3)
    // writes 089, so 89 milliseconds end as .0890 once the final 0 is added.
    const auto put = [&out](int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[i] = QLatin1Char(char('0' + value % 10));
        out += digits;
    };
    const auto separator = [&out](char c) { *out++ = QLatin1Char(c); };
    put(day.year(), 4);
    separator('-');
    put(day.month(), 2);
    separator('-');
    put(day.day(), 2);
    separator(' ');
    put(time.hour(), 2);
    separator(':');
    put(time.minute(), 2);
    separator(':');
    put(time.second(), 2);
    separator('.');
    put(time.msec(), 3);
    separator('0');
    return text;
}

QDateTime dateFromStorageText(QStringView text)
{
    // yyyy-MM-dd HH:mm:ss, then an optional fraction of a second
    if (text.size() < 19 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-') ||
        text.at(10) != QLatin1Char(' ') || text.at(13) != QLatin1Char(':') ||
        text.at(16) != QLatin1Char(':'))
        return {};
    // The size and separator checks above keep every fixed position in range; ok gathers the
    // result of every field.
    bool ok = true;
    const int year = parseDigits(text, 0, 4, &ok);
    const int month = parseDigits(text, 5, 2, &ok);
    const int day = parseDigits(text, 8, 2, &ok);
    const int hour = parseDigits(text, 11, 2, &ok);
    const int minute = parseDigits(text, 14, 2, &ok);
    const int second = parseDigits(text, 17, 2, &ok);
    int msec = 0;
    if (text.size() > 19) {
        // A dot with no digits after it, or any other character at index 19, rejects the text.
        if (text.at(19) != QLatin1Char('.') || text.size() == 20)
            return {};
        const qsizetype digits = text.size() - 20;
        // One to three fraction digits are scaled to milliseconds: .5 reads as 500, .05 as 50, and
        // .0890 as 89, with the fourth digit checked and dropped.
        const int fraction = parseDigits(text, 20, std::min<qsizetype>(digits, 3), &ok);
        for (qsizetype i = 23; i < text.size(); ++i) // further digits are below a millisecond
            ok = ok && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
        msec = fraction * (digits == 1 ? 100 : digits == 2 ? 10 : 1);
    }
    if (!ok)
        return {};
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    // QDate and QTime reject fields such as month 13 or hour 24, which still parse as digits.
    if (!date.isValid() || !time.isValid())
        return {};
    // The text is read as local time, matching dateToStorageText, which converts to local time
    // before writing.
    return QDateTime(date, time, Qt::LocalTime);
}

QVariant numberFromText(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    const double asDouble = leadingNumber<double>(utf8);
    const qint64 asInteger = leadingNumber<qint64>(utf8);
    // 42 reads as the integer 42. 2.5 gives the double 2.5 and the integer 2, so the double wins;
    // 1e3 gives 1000 and 1, so it also stays a double.
    if (static_cast<double>(asInteger) == asDouble)
        return QVariant::fromValue<qlonglong>(asInteger);
    return asDouble;
}

} // namespace persistence
