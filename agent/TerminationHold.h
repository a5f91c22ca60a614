#pragma once

#include <QObject>
#include <QSet>
#include <QString>

namespace agent {

// The work a run of the agent still has outstanding, one named level per piece of work.
// `released` fires once every level taken has been released. Releasing a level that is not held
// is ignored, so a piece of work that reports its end twice can never release another's level.
// Main thread.
class TerminationHold : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void take(const QString &level) { m_levels.insert(level); }
    void release(const QString &level);
    bool isHeld() const { return !m_levels.isEmpty(); }
    bool holds(const QString &level) const { return m_levels.contains(level); }

signals:
    void released();

private:
    QSet<QString> m_levels;
};

} // namespace agent
