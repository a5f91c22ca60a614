#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class QSettings;

namespace browser {

// The browser's preferences: values stored in its settings file (INI), over fallback values that
// are registered at every start and never stored. Reading a key gives the stored value, else the
// registered one, else nothing (false, 0 or an empty string in the typed readers).
//
// Writes reach the file at the latest when the object is destroyed; synchronize() writes them at
// once. valueChanged() is emitted whenever a write, removal or registration changes the value a key
// reads as. Main thread only.
class UserDefaults : public QObject
{
    Q_OBJECT
public:
    explicit UserDefaults(const QString &filePath);
    ~UserDefaults() override;

    // The application's preferences in `standardFilePath()`, created on first use and kept until
    // the process ends.
    static UserDefaults &standardUserDefaults();
    // "me.tessaly.glimmerfold.conf" in the user's configuration folder ($XDG_CONFIG_HOME).
    static QString standardFilePath();

    QString filePath() const;

    // Adds fallback values, replacing earlier ones for the same keys.
    void registerDefaults(const QVariantMap &values);

    // The stored value, else the registered one, else an invalid variant.
    QVariant objectForKey(const QString &key) const;
    // Numbers as they are, booleans as 0 or 1, text by its leading decimal integer; 0 otherwise.
    qint64 integerForKey(const QString &key) const;
    // Numbers other than 0, and the texts "true" and "yes" (any case) or a leading non-zero
    // integer, read as true; anything else as false.
    bool boolForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;

    // An empty key is ignored; an invalid value removes the stored one.
    void setValue(const QString &key, const QVariant &value);
    void setInteger(const QString &key, qint64 value) { setValue(key, value); }
    void setBool(const QString &key, bool value) { setValue(key, value); }
    // Removes the stored value; the registered one, if any, is read again.
    void removeObjectForKey(const QString &key);

    // Every key with a value, stored or registered, and the value it reads as.
    QVariantMap dictionaryRepresentation() const;
    // Removes every stored value, as the reset of the application does; registered values stay in
    // force.
    void removeAllKeys();

    // Writes pending changes to the file and reads changes made by others; false when the file
    // could not be written.
    bool synchronize();

signals:
    void valueChanged(const QString &key, const QVariant &newValue);

private:
    void notifyIfChanged(const QString &key, const QVariant &before);

    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
};

} // namespace browser
