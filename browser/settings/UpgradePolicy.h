#pragma once

#include "browser/settings/TYUpdateDetectionDelegate.h"

#include <functional>

namespace browser {

class AlertPresenter;
class TYUpdateDetection;

// What the browser does with the outcome of the version check. A first run (nothing remembered)
// remembers the running version. An update from a 1.0 release (a previous version containing
// "1.0." anywhere, so 11.0.2 too) clears the photo index, so that the next scan rebuilds it, and
// tells the user with the "upgradeDB…" alert. Anything else changes nothing. Main thread only.
class UpgradePolicy final : public TYUpdateDetectionDelegate
{
public:
    // The detector and the alerts must outlive the policy. `clearPhotoIndex` empties the photo
    // index (the photo library's clearDatabase).
    UpgradePolicy(TYUpdateDetection &detector, AlertPresenter &alerts,
                  std::function<void()> clearPhotoIndex);

    void userDidUpdateFrom(const QString &previousVersion, const QString &to) override;
    void userDidNotUpdate() override;
    void updateDetectionDidFail(const Error &error) override;

private:
    TYUpdateDetection &m_detector;
    AlertPresenter &m_alerts;
    std::function<void()> m_clearPhotoIndex;
};

} // namespace browser
