#include "browser/grid/PSScaleUpDownValueTransformer.h"

#include "persistence/ValueClass.h"

#include <QLoggingCategory>

#include <optional>

namespace browser {

namespace {

constexpr double factor = 0.5555555555555556;

// The value read as a number the way a number or a text gives one ("12.5kg" reads as 12.5, "abc"
// as 0); nothing for other values.
std::optional<float> floatValue(const QVariant &value)
{
    if (persistence::isNumber(value))
        return value.toFloat();
    if (value.typeId() == QMetaType::QString)
        return persistence::numberFromText(value.toString()).toFloat();
    if (value.typeId() == QMetaType::QByteArray)
        return persistence::numberFromText(QString::fromUtf8(value.toByteArray())).toFloat();
    return std::nullopt;
}

} // namespace

QString PSScaleUpDownValueTransformer::failureReason(const QVariant &value)
{
    return QStringLiteral("Value (%1) does not respond to -floatValue.")
        .arg(QString::fromLatin1(value.typeName()));
}

QVariant PSScaleUpDownValueTransformer::transformedValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    const std::optional<float> number = floatValue(value);
    if (!number) {
        qWarning("%s", qPrintable(failureReason(value)));
        return {};
    }
    return QVariant(float((double(*number) - 32.0) * factor));
}

} // namespace browser
