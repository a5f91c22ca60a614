#pragma once

#include "platform/Workspace.h"

#include <QStringList>

// Remembers the URLs it was asked to open; knows no installed application.
class RecordingWorkspace final : public platform::Workspace
{
public:
    QString absolutePathForAppBundleWithIdentifier(const QString &) const override { return {}; }
    bool openURL(const QString &url) const override
    {
        opened << url;
        return true;
    }

    mutable QStringList opened;
};
