/*
 * Turns a value into a float by subtracting 32 and multiplying by a fixed factor. It accepts
 * numbers, booleans and text, reading text by its leading number, and logs a warning for any other
 * type.
 */
#include "browser/PSScaleUpDownValueTransformer.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <optional>

namespace browser {

namespace {

constexpr double factor = 0.5555555555555556;

// A text's leading decimal number, or 0: "12.5kg" reads as 12.5, "abc" as 0.
float leadingNumber(const QString &text)
{
    // Matches only at the start, after optional blanks: a sign, then digits with an optional
    // fraction or a bare fraction, then an optional exponent; "-.5e2x" gives -50.
    static const QRegularExpression number(
        QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toFloat() : 0.0f;
}

std::optional<float> floatValue(const QVariant &value)
{
    switch (value.typeId()) {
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
        return value.toFloat();
    // Text never fails: text with no leading number reads as 0, not as a failure.
    case QMetaType::QString:
        return leadingNumber(value.toString());
    case QMetaType::QByteArray:
        return leadingNumber(QString::fromUtf8(value.toByteArray()));
    default:
        return std::nullopt;
    }
}

} // namespace

QString PSScaleUpDownValueTransformer::failureReason(const QVariant &value)
{
    return QStringLiteral("Value (%1) does not respond to -floatValue.")
        .arg(QString::fromLatin1(value.typeName()));
}

QVariant PSScaleUpDownValueTransformer::transformedValue(const QVariant &value)
{
    // Invalid and null values give an empty result without a warning.
    if (!value.isValid() || value.isNull())
        return {};
    const std::optional<float> number = floatValue(value);
    if (!number) {
        qWarning("%s", qPrintable(failureReason(value)));
        return {};
    }
    // Computed in double, then narrowed: 212 gives (212 - 32) * 0.5555… = 100.
    return QVariant(float((double(*number) - 32.0) * factor));
}

} // namespace browser
