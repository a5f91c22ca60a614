#pragma once

#include <QString>

namespace browser {

class TYUpdateDetectionDelegate;
class UserDefaults;

// Remembers the version of the application that last ran, in the user defaults under
// `appVersionPrefKey` ("prefsForAppVersion" unless changed), and tells its delegate on check()
// whether the running version is an update. A downgrade is not remembered, so the higher version
// stays. Main thread only.
class TYUpdateDetection
{
public:
    // `defaults` and the delegate set later must outlive the detector.
    TYUpdateDetection(UserDefaults &defaults, QString currentVersion);
    TYUpdateDetection(const TYUpdateDetection &) = delete;
    TYUpdateDetection &operator=(const TYUpdateDetection &) = delete;

    // The process's detector over the standard user defaults and the application's version,
    // created on first use.
    static TYUpdateDetection &sharedInstance();

    static QString errorDomain();

    TYUpdateDetectionDelegate *delegate() const { return m_delegate; }
    void setDelegate(TYUpdateDetectionDelegate *delegate) { m_delegate = delegate; }
    QString appVersionPrefKey() const { return m_appVersionPrefKey; }
    void setAppVersionPrefKey(const QString &key) { m_appVersionPrefKey = key; }

    QString currentVersion() const { return m_currentVersion; }
    // Remembers the running version.
    void writeVersion();
    // Compares the running version with the remembered one and tells the delegate: an update
    // (then remembers the running version), no update, or failure when none is remembered.
    void check();

private:
    UserDefaults &m_defaults;
    QString m_currentVersion;
    QString m_appVersionPrefKey;
    TYUpdateDetectionDelegate *m_delegate = nullptr;
};

} // namespace browser
