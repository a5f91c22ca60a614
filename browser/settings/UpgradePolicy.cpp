/*
 * Acts as the detector's delegate. A first run stores the running version through the detector. An
 * update from a version containing "1.0." empties the photo index through the injected callback
 * and then shows the upgrade alert.
 */
#include "browser/settings/UpgradePolicy.h"

#include "browser/settings/TYUpdateDetection.h"
#include "browser/window/AlertPresenter.h"

namespace browser {

UpgradePolicy::UpgradePolicy(TYUpdateDetection &detector, AlertPresenter &alerts,
                             std::function<void()> clearPhotoIndex)
    : m_detector(detector)
    , m_alerts(alerts)
    , m_clearPhotoIndex(std::move(clearPhotoIndex))
{}

void UpgradePolicy::userDidUpdateFrom(const QString &previousVersion, const QString &)
{
    // Example: "1.0.4" passes; "1.0" and "1.1.0" contain no "1.0." and return here.
    if (!previousVersion.contains(u"1.0."))
        return;
    if (m_clearPhotoIndex)
        m_clearPhotoIndex();
    m_alerts.runInformationalAlert(QStringLiteral("upgradeDBTitle"),
                                   QStringLiteral("upgradeDBInformation"),
                                   QStringLiteral("upgradeDBButton"));
}

void UpgradePolicy::userDidNotUpdate() {}

void UpgradePolicy::updateDetectionDidFail(const Error &)
{
    // Stores the running version so that the next check finds one and reports an update or no
    // update instead of failing again.
    m_detector.writeVersion();
}

} // namespace browser
