#pragma once

#include <QHash>

#include <optional>

namespace persistence {

class RecordClass;
class SQLiteInstanceManager;

// A stretch of saves inside one transaction that its caller holds open, during which this
// connection is the only writer of the file. The first new record of a table reads the key
// counter and the largest stored key as usual; the ones after it take the next key from memory.
// Every key is still written to the counter as it is handed out, so the file is the same as
// without the run. Begin it after the transaction is open and let it end before the transaction
// does; without an open transaction the keys are read from the file as always.
class KeyRun
{
public:
    explicit KeyRun(SQLiteInstanceManager &manager);
    ~KeyRun();
    KeyRun(const KeyRun &) = delete;
    KeyRun &operator=(const KeyRun &) = delete;

    // The key after the last one handed out for the class in this run, and counts it as handed
    // out; empty when the run has handed out none for it yet.
    std::optional<int> takeNextKey(const RecordClass &recordClass);
    // Records a key read from the file and handed out.
    void handedOut(const RecordClass &recordClass, int key);
    // Drops what the run knows; the connection it belonged to has closed.
    void forgetKeys() { m_lastKeys.clear(); }

private:
    SQLiteInstanceManager &m_manager;
    KeyRun *m_enclosing;
    QHash<const RecordClass *, int> m_lastKeys;
};

} // namespace persistence
