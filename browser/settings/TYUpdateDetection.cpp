/*
 * Keeps the version that last ran in the user defaults and, on check(), reads it back, compares it
 * with the running version through VersionComparator and reports one of three outcomes to the
 * optional delegate. Only an update rewrites the stored value here; after a first run, writing is
 * left to whoever calls writeVersion().
 */
#include "browser/settings/TYUpdateDetection.h"

#include "browser/settings/TYUpdateDetectionDelegate.h"
#include "browser/settings/UserDefaults.h"
#include "browser/settings/VersionComparator.h"

#include <QCoreApplication>

namespace browser {

TYUpdateDetection::TYUpdateDetection(UserDefaults &defaults, QString currentVersion)
    : m_defaults(defaults)
    , m_currentVersion(std::move(currentVersion))
    , m_appVersionPrefKey(QStringLiteral("prefsForAppVersion"))
{}

TYUpdateDetection &TYUpdateDetection::sharedInstance()
{
    // Calling standardUserDefaults() in the argument finishes constructing that static first, so
    // at exit it is destroyed after the detector.
    static TYUpdateDetection detector(UserDefaults::standardUserDefaults(),
                                      QCoreApplication::applicationVersion());
    return detector;
}

QString TYUpdateDetection::errorDomain()
{
    return QStringLiteral("me.tessaly.TYCollection.TYUpdateDetection");
}

void TYUpdateDetection::writeVersion()
{
    m_defaults.setValue(m_appVersionPrefKey, m_currentVersion);
}

void TYUpdateDetection::check()
{
    const QVariant remembered = m_defaults.objectForKey(m_appVersionPrefKey);
    // With nothing stored, the delegate gets a failure with code 0 and nothing is written here.
    if (!remembered.isValid()) {
        if (m_delegate)
            m_delegate->updateDetectionDidFail({errorDomain(), 0});
        return;
    }
    const QString previous = remembered.toString();
    if (VersionComparator::isVersion(m_currentVersion, previous)) {
        if (m_delegate)
            m_delegate->userDidUpdateFrom(previous, m_currentVersion);
        // This runs even without a delegate, and after the delegate was told.
        writeVersion();
    } else if (m_delegate) {
        m_delegate->userDidNotUpdate();
    }
}

} // namespace browser
