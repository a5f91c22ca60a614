#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace browser {

class UserDefaults;

// Exposes the user defaults under key paths "values.<key>", the way views and the application
// delegate observe a preference: "values.PreviewSize" for the grid, "values.ScalePhotosUpDown" for
// the preview, "values.HideDockIcon" for the delegate. Main thread only.
class UserDefaultsController : public QObject
{
    Q_OBJECT
public:
    // `defaults` must outlive the controller.
    explicit UserDefaultsController(UserDefaults &defaults);

    // The controller over the standard user defaults, created on first use.
    static UserDefaultsController &sharedUserDefaultsController();

    static QString keyPathForKey(const QString &key);

    UserDefaults &defaults() const { return m_defaults; }
    // The value at "values.<key>"; invalid for any other key path.
    QVariant valueForKeyPath(const QString &keyPath) const;
    void setValueForKeyPath(const QString &keyPath, const QVariant &value);

    // Calls `handler` with the new value whenever the value at exactly `keyPath` changes, until
    // `context` is destroyed.
    void observe(const QString &keyPath, QObject *context,
                 std::function<void(const QVariant &newValue)> handler);

signals:
    void valueChangedForKeyPath(const QString &keyPath, const QVariant &newValue);

private:
    static QString keyForKeyPath(const QString &keyPath);

    UserDefaults &m_defaults;
};

} // namespace browser
