/*
 * Turns the current row of a "SELECT pk,*" statement into property values of one record class, and
 * supplies the number tests applied to character columns. RowReader plans its column-to-property
 * mapping on the first readRow call. For each row it then converts every planned column by the
 * property's type code and storage, and hands all values, tagged with their slots, to the record
 * in one setValuesAt call. Reference columns are resolved through RecordQueries::findByPK, so
 * reading one row can load further records.
 */
#include "persistence/RowReader.h"

#include "persistence/NameMapping.h"
#include "persistence/RecordQueries.h"
#include "persistence/SQLitePersistentObject.h"
#include "persistence/SQLiteStatement.h"
#include "persistence/ValueClass.h"

#include <QLocale>

#include <limits>

namespace persistence {

namespace {

// Empty text counts as all digits, so callers check for emptiness themselves.
bool allDecimalDigits(QStringView text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString withoutGroupingAndCurrency(const QString &text, const QLocale &locale)
{
    QString cleaned = text.trimmed();
    // Grouping separators are dropped, e.g. "1,234" becomes "1234" in a locale that groups with
    // commas.
    cleaned.remove(locale.groupSeparator());
    const QString currency = locale.currencySymbol();
    if (!currency.isEmpty() && cleaned.startsWith(currency))
        cleaned = cleaned.mid(1).trimmed();
    return cleaned;
}

int clampedInt(const QString &text)
{
    const QVariant number = numberFromText(text);
    const qint64 value = number.toLongLong();
    // Values beyond the int range are clamped, e.g. "9999999999" becomes 2147483647.
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

QVariant characterColumnValue(const QString &text)
{
    // Digits alone (a stored flag, a count) are an integer in every locale; the locale-aware
    // checks below are for the rest.
    if (!text.isEmpty() && allDecimalDigits(text))
        return clampedInt(text);
    // In a locale with "." as decimal point, "1,234.5" becomes "1234.5" and reads as 1234.5.
    if (textHoldsFloatValue(text)) {
        const QLocale locale;
        QString number = withoutGroupingAndCurrency(text, locale);
        number.replace(locale.decimalPoint(), QStringLiteral("."));
        return numberFromText(number).toDouble();
    }
    // Reached by padded digits such as " 17 ", which read as 17; anything else stays text.
    if (textHoldsIntegerValue(text))
        return clampedInt(text.trimmed());
    return text;
}

} // namespace

bool textHoldsIntegerValue(const QString &text)
{
    return !text.isEmpty() && allDecimalDigits(text.trimmed());
}

bool textHoldsFloatValue(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QLocale locale;
    const QString cleaned = withoutGroupingAndCurrency(text, locale);
    const QString separator = locale.decimalPoint();
    // Exactly one decimal separator is required, so "12" and "1.2.3" fail. Apart from it, only
    // digits may remain.
    if (cleaned.count(separator) != 1)
        return false;
    for (const QChar c : cleaned) {
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != separator.at(0))
            return false;
    }
    return true;
}

RowReader::RowReader(const RecordClass &recordClass, const SQLiteStatement &statement)
    : m_class(recordClass)
    , m_statement(statement)
{}

void RowReader::plan()
{
    m_planned = true;
    const int count = m_statement.columnCount();
    for (int column = 0; column < count; ++column) {
        const QString name = m_statement.columnName(column);
        // "SELECT pk,*" can return pk more than once, so every column named pk is skipped.
        if (name == QLatin1String("pk"))
            continue;
        const RecordClass::Property *property =
            m_class.persistentProperty(stringAsPropertyString(name));
        if (!property)
            break; // a column left over from a removed property ends the row
        m_columns.append({column, property});
    }
}

void RowReader::readRow(SQLitePersistentObject &record)
{
    if (!m_planned)
        plan();
    PropertyValues::SlotValues values;
    for (const auto &[column, property] : std::as_const(m_columns)) {
        QVariant value;
        // Each case that does "continue" leaves the property unset. Each "break" appends a value,
        // which may be an invalid QVariant meaning null.
        switch (property->type.kind()) {
        case TypeCode::Kind::SignedInteger:
            value = QVariant::fromValue<qlonglong>(m_statement.columnInt64(column));
            break;
        case TypeCode::Kind::Bool:
            value = m_statement.columnInt64(column) != 0;
            break;
        case TypeCode::Kind::UnsignedInteger:
            // The stored 64-bit integer is reinterpreted, so a stored -1 reads as
            // 18446744073709551615.
            value = QVariant::fromValue<qulonglong>(quint64(m_statement.columnInt64(column)));
            break;
        case TypeCode::Kind::Real:
            // Stored reals come back at single precision.
            value = double(float(m_statement.columnDouble(column)));
            break;
        case TypeCode::Kind::Character:
            // A null character column leaves the property as it is.
            if (m_statement.isNull(column))
                continue;
            value = characterColumnValue(m_statement.columnText(column));
            break;
        case TypeCode::Kind::Object:
            switch (m_class.storageOf(*property)) {
            case RecordClass::Storage::Reference: {
                // A null column, a key with no dash, or an unregistered class name all give a null
                // value. Example: "Person-12" has its dash at 6, names class Person and loads key
                // 12.
                if (m_statement.isNull(column))
                    break;
                const QString key = m_statement.columnText(column);
                const qsizetype dash = key.indexOf(QLatin1Char('-'));
                const RecordClass *referenced = RecordClass::named(key.left(dash));
                if (dash > 0 && referenced) {
                    value = QVariant::fromValue(
                        RecordQueries::findByPK(*referenced, clampedInt(key.mid(dash + 1))));
                }
                break;
            }
            case RecordClass::Storage::ValueColumn: {
                const ValueClass *valueClass = m_class.valueClassOf(*property);
                // Blob-stored values are always converted from the blob, while text-stored values
                // are converted only when the column is not null.
                if (valueClass->shouldBeStoredInBlob())
                    value =
                        valueClass->objectWithSQLBlobRepresentation(m_statement.columnBlob(column));
                else if (!m_statement.isNull(column))
                    value = valueClass->objectWithSqlColumnRepresentation(
                        m_statement.columnText(column));
                break;
            }
            // No other storage is read from the row, so those properties keep their values.
            default:
                continue;
            }
            break;
        case TypeCode::Kind::Other:
            continue;
        }
        values.append({property->slot, std::move(value)});
    }
    // All values are set in one call after the loop.
    record.setValuesAt(std::move(values));
}

} // namespace persistence
