#pragma once

#include <QVarLengthArray>
#include <QVariant>

#include <utility>
#include <vector>

namespace persistence {

// The boxed property values of one record, by slot. Only values that are set take room: a bit per
// slot says which are, and the values sit packed in slot order, so a record pays for the
// properties it uses rather than for every property its class declares (up to 64). Not locked.
class PropertyValues
{
public:
    static constexpr int maximumSlots = 64;

    QVariant value(int slot) const;
    // An absent value (see isAbsent) clears the slot.
    void setValue(int slot, const QVariant &value);

    // Sets many values at once, from (slot, value) pairs in any order, as reading a row does. On
    // a record without values yet this costs one allocation where setting them one by one costs
    // one each.
    using SlotValues = QVarLengthArray<std::pair<int, QVariant>, 16>;
    void setValues(SlotValues values);

    // True for what stands for "no value": an invalid variant, a null pointer, a null text or
    // byte array, and an invalid date.
    static bool isAbsent(const QVariant &value);

private:
    int packedIndex(int slot) const;

    quint64 m_present = 0;
    std::vector<QVariant> m_values;
};

} // namespace persistence
