/*
 * Declares the GIO-backed ApplicationRegistry, which finds handlers by content type and launches
 * desktop entries with files.
 */
#pragma once

#include "platform/ApplicationRegistry.h"

namespace platform {

class GioApplicationRegistry final : public ApplicationRegistry
{
public:
    QList<ApplicationInfo> applicationsForFile(const QString &path) const override;
    QList<ApplicationInfo> allApplications() const override;
    bool openFiles(const QStringList &paths, const QString &applicationPath) const override;
};

} // namespace platform
