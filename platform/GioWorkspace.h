/*
 * Declares the Workspace that looks up desktop entries and opens URLs through GIO.
 */
#pragma once

#include "platform/Workspace.h"

namespace platform {

class GioWorkspace final : public Workspace
{
public:
    QString absolutePathForAppBundleWithIdentifier(const QString &bundleIdentifier) const override;
    bool openURL(const QString &url) const override;
};

} // namespace platform
