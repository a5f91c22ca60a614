/*
 * A registry stub that returns the lists the test fills in and records every file lookup and open
 * request.
 */
#pragma once

#include "platform/ApplicationRegistry.h"

#include <QPair>

// Answers the applications it is given and remembers what it was asked to open.
class FakeApplicationRegistry final : public platform::ApplicationRegistry
{
public:
    QList<platform::ApplicationInfo> applicationsForFile(const QString &path) const override
    {
        askedFor << path;
        return forFile;
    }
    QList<platform::ApplicationInfo> allApplications() const override { return all; }
    bool openFiles(const QStringList &paths, const QString &applicationPath) const override
    {
        opened << qMakePair(paths, applicationPath);
        // Always reports success, so callers' failure paths are never taken.
        return true;
    }

    QList<platform::ApplicationInfo> forFile;
    QList<platform::ApplicationInfo> all;
    // Mutable so the const overrides can record their calls.
    mutable QStringList askedFor;
    mutable QList<QPair<QStringList, QString>> opened;
};
