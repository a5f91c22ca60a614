/*
 * Stores a record's set values densely, with a 64-bit mask marking present slots; a slot's
 * position in the packed vector is the count of present slots below it. Absent values clear a slot
 * rather than being stored.
 */
#include "persistence/PropertyValues.h"

#include <QDateTime>

#include <algorithm>
#include <bit>

namespace persistence {

int PropertyValues::packedIndex(int slot) const
{
    // Example: with slots 1, 3 and 6 present, slot 6 counts two set bits below it and sits at
    // index 2.
    return std::popcount(m_present & ((quint64(1) << slot) - 1));
}

QVariant PropertyValues::value(int slot) const
{
    if (slot < 0 || slot >= maximumSlots || !(m_present & (quint64(1) << slot)))
        return {};
    return m_values[size_t(packedIndex(slot))];
}

void PropertyValues::setValue(int slot, const QVariant &value)
{
    if (slot < 0 || slot >= maximumSlots)
        return;
    const quint64 bit = quint64(1) << slot;
    // Computed before the branch: it is the existing value's index when the slot is present and
    // the insertion point when it is not.
    const auto position = m_values.begin() + packedIndex(slot);
    const bool clear = isAbsent(value);
    if (m_present & bit) {
        if (clear) {
            m_values.erase(position);
            m_present &= ~bit;
        } else {
            *position = value;
        }
        return;
    }
    if (clear)
        return;
    // Grow by exactly one: records hold few values and many records are alive at once.
    std::vector<QVariant> grown;
    grown.reserve(m_values.size() + 1);
    grown.insert(grown.end(), std::make_move_iterator(m_values.begin()),
                 std::make_move_iterator(position));
    grown.push_back(value);
    grown.insert(grown.end(), std::make_move_iterator(position),
                 std::make_move_iterator(m_values.end()));
    m_values.swap(grown);
    m_present |= bit;
}

void PropertyValues::setValues(SlotValues values)
{
    // A record that already holds values merges pair by pair; only an empty one is rebuilt in a
    // single pass.
    if (m_present != 0) {
        for (const auto &[slot, value] : std::as_const(values))
            setValue(slot, value);
        return;
    }
    // Sorting by slot puts values in packed order; for a duplicated slot only the first pair met
    // after sorting is kept.
    std::sort(values.begin(), values.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<QVariant> packed;
    packed.reserve(size_t(values.size()));
    for (auto &[slot, value] : values) {
        if (slot < 0 || slot >= maximumSlots || isAbsent(value))
            continue;
        const quint64 bit = quint64(1) << slot;
        if (m_present & bit)
            continue; // one value per slot
        packed.push_back(std::move(value));
        m_present |= bit;
    }
    m_values = std::move(packed);
}

bool PropertyValues::isAbsent(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    // Text and byte arrays count as absent only when null, so an empty but non-null string is
    // stored.
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString().isNull();
    case QMetaType::QByteArray:
        return value.toByteArray().isNull();
    case QMetaType::QDateTime:
        return !value.toDateTime().isValid();
    default:
        return false;
    }
}

} // namespace persistence
