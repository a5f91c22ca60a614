/*
 * Maps key paths "values.<key>" onto the plain keys of one UserDefaults object, in both
 * directions. Reads and writes strip the prefix. Each valueChanged from the defaults is emitted
 * again with the prefix added, and observe() filters those signals per key path.
 */
#include "browser/settings/UserDefaultsController.h"

#include "browser/settings/UserDefaults.h"

namespace browser {

namespace {

QString valuesPrefix()
{
    return QStringLiteral("values.");
}

} // namespace

UserDefaultsController::UserDefaultsController(UserDefaults &defaults)
    : m_defaults(defaults)
{
    connect(&m_defaults, &UserDefaults::valueChanged, this,
            [this](const QString &key, const QVariant &newValue) {
                // Example: a change to "PreviewSize" is emitted as "values.PreviewSize".
                emit valueChangedForKeyPath(keyPathForKey(key), newValue);
            });
}

UserDefaultsController &UserDefaultsController::sharedUserDefaultsController()
{
    static UserDefaultsController controller(UserDefaults::standardUserDefaults());
    return controller;
}

QString UserDefaultsController::keyPathForKey(const QString &key)
{
    return valuesPrefix() + key;
}

QVariant UserDefaultsController::valueForKeyPath(const QString &keyPath) const
{
    const QString key = keyForKeyPath(keyPath);
    return key.isEmpty() ? QVariant() : m_defaults.objectForKey(key);
}

void UserDefaultsController::setValueForKeyPath(const QString &keyPath, const QVariant &value)
{
    const QString key = keyForKeyPath(keyPath);
    // A path without the prefix, or the bare prefix "values.", gives an empty key and writes
    // nothing.
    if (!key.isEmpty())
        m_defaults.setValue(key, value);
}

void UserDefaultsController::observe(const QString &keyPath, QObject *context,
                                     std::function<void(const QVariant &)> handler)
{
    // With `context` as the receiver, Qt drops the connection when `context` is destroyed.
    connect(
        this, &UserDefaultsController::valueChangedForKeyPath, context,
        [keyPath, handler = std::move(handler)](const QString &changed, const QVariant &newValue) {
            if (changed == keyPath && handler)
                handler(newValue);
        });
}

QString UserDefaultsController::keyForKeyPath(const QString &keyPath)
{
    // Example: "values.HideDockIcon" gives "HideDockIcon"; "HideDockIcon" gives an empty string.
    return keyPath.startsWith(valuesPrefix()) ? keyPath.mid(valuesPrefix().size()) : QString();
}

} // namespace browser
