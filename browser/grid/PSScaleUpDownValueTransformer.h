#pragma once

#include <QString>
#include <QVariant>

namespace browser {

// A one-way value transformer for interface bindings: v becomes the single-precision number
// (v - 32) x 5/9. No value gives no value. A value that has no number in it (a list, an image,
// ...) gives no value either, with a warning "Value (<type>) does not respond to -floatValue.":
// a bad binding must not bring the application down. Texts read as their leading number, 0
// when there is none. Thread-safe.
class PSScaleUpDownValueTransformer
{
public:
    static QString transformerName() { return QStringLiteral("PSScaleUpDownValueTransformer"); }
    static bool allowsReverseTransformation() { return false; }

    // The result as a float in a variant, or an invalid variant.
    static QVariant transformedValue(const QVariant &value);
    // The reason logged for a value without a number.
    static QString failureReason(const QVariant &value);
};

} // namespace browser
