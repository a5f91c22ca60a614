/*
 * Preferences over a QSettings INI file, with an in-memory map of registered fallbacks. Every read
 * goes through objectForKey, which prefers the stored value. Each write, removal and registration
 * first captures the value the key read as, then makes the change, and lets notifyIfChanged emit
 * valueChanged only when that reading differs.
 */
#include "browser/settings/UserDefaults.h"

#include "browser/commands/IntValue.h"
#include "photolibrary/PhotoFolder.h"

#include <QSettings>
#include <QStandardPaths>

namespace browser {

UserDefaults::UserDefaults(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{}

UserDefaults::~UserDefaults() = default;

UserDefaults &UserDefaults::standardUserDefaults()
{
    // A function-local static: it is built on the first call and destroyed at process exit.
    static UserDefaults defaults(standardFilePath());
    return defaults;
}

QString UserDefaults::standardFilePath()
{
    return photolibrary::PhotoFolder::preferencesFilePath();
}

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}

void UserDefaults::registerDefaults(const QVariantMap &values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QVariant before = objectForKey(it.key());
        // If a value is stored under the same key, it hides the registered one, so registering
        // changes nothing read and emits nothing.
        m_registered.insert(it.key(), it.value());
        notifyIfChanged(it.key(), before);
    }
}

QVariant UserDefaults::objectForKey(const QString &key) const
{
    // An empty key reads as nothing, in line with the writers, which ignore it.
    if (key.isEmpty())
        return {};
    const QVariant stored = m_settings->value(key);
    return stored.isValid() ? stored : m_registered.value(key);
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    // QSettings gives back values read from an INI file as text, so stored numbers usually arrive
    // here: "42" gives 42.
    case QMetaType::QString:
        return intValue(value.toString());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        // Truncated toward zero; a value no integer can hold (or NaN) reads as 0.
        const double number = value.toDouble();
        return number > -9.2e18 && number < 9.2e18 ? qint64(number) : 0;
    }
    default:
        return 0;
    }
}

bool UserDefaults::boolForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString: {
        // A stored bool read back from the INI file arrives here as "true" or "false". "false" is
        // neither word and has no leading integer, so it reads as false.
        const QString text = value.toString().trimmed();
        return text.compare(u"true", Qt::CaseInsensitive) == 0 ||
               text.compare(u"yes", Qt::CaseInsensitive) == 0 || intValue(text) != 0;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong() != 0;
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    default:
        return false;
    }
}

QString UserDefaults::stringForKey(const QString &key) const
{
    return objectForKey(key).toString();
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    // QSettings reads an empty key as "the whole group" and would remove everything.
    if (key.isEmpty())
        return;
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    // The previous reading is taken before the write so that the signal fires only on a real
    // change; writing the same value again emits nothing.
    const QVariant before = objectForKey(key);
    m_settings->setValue(key, value);
    notifyIfChanged(key, before);
}

void UserDefaults::removeObjectForKey(const QString &key)
{
    if (key.isEmpty())
        return;
    const QVariant before = objectForKey(key);
    // If a registered value equals the removed one, the key reads the same afterwards and no
    // signal is sent.
    m_settings->remove(key);
    notifyIfChanged(key, before);
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    // Stored values are inserted over the registered copy, so a key present in both reports its
    // stored value.
    QVariantMap all = m_registered;
    const QStringList storedKeys = m_settings->allKeys();
    for (const QString &key : storedKeys)
        all.insert(key, m_settings->value(key));
    return all;
}

void UserDefaults::removeAllKeys()
{
    // Registered keys are in this list too. Removing them stores nothing, and a signal goes out
    // only for keys whose reading changes.
    const QStringList keys = dictionaryRepresentation().keys();
    for (const QString &key : keys)
        removeObjectForKey(key);
}

bool UserDefaults::synchronize()
{
    m_settings->sync();
    // The status is read after sync so that a failed write shows in the return value.
    return m_settings->status() == QSettings::NoError;
}

void UserDefaults::notifyIfChanged(const QString &key, const QVariant &before)
{
    const QVariant after = objectForKey(key);
    // This uses QVariant equality, so two invalid variants count as equal, and removing a key that
    // has no value emits nothing.
    if (after != before)
        emit valueChanged(key, after);
}

} // namespace browser
