/*
 * Installs itself as the manager's current run for its lifetime, restores the enclosing run when
 * destroyed, and remembers the last key handed out for each record class.
 */
#include "persistence/KeyRun.h"

#include "persistence/SQLiteInstanceManager.h"

namespace persistence {

KeyRun::KeyRun(SQLiteInstanceManager &manager)
    : m_manager(manager)
    , m_enclosing(manager.keyRun())
{
    m_manager.setKeyRun(this);
}

KeyRun::~KeyRun()
{
    m_manager.setKeyRun(m_enclosing);
}

std::optional<int> KeyRun::takeNextKey(const RecordClass &recordClass)
{
    const auto last = m_lastKeys.find(&recordClass);
    if (last == m_lastKeys.end())
        return std::nullopt;
    // Increments the stored key in place, so the next call for the same class answers one more.
    return ++*last;
}

void KeyRun::handedOut(const RecordClass &recordClass, int key)
{
    m_lastKeys.insert(&recordClass, key);
}

} // namespace persistence
