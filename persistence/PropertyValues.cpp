#include "persistence/PropertyValues.h"

#include <QDateTime>

#include <bit>

namespace persistence {

int PropertyValues::packedIndex(int slot) const
{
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

bool PropertyValues::isAbsent(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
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
