/*
 * Emits released only when a held level is removed and no levels remain.
 */
#include "agent/TerminationHold.h"

namespace agent {

void TerminationHold::release(const QString &level)
{
    if (m_levels.remove(level) && m_levels.isEmpty())
        emit released();
}

} // namespace agent
