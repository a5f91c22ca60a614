/*
 * A test double for the new-photo announcer: each call appends one line to calls, and available
 * sets what isAvailable reports.
 */
#pragma once

#include "browser/mainwindow/NewPhotoAnnouncer.h"

#include <QStringList>

// Records each announcement as a line of text ("new 3", "initial", "remove").
class RecordingAnnouncer final : public browser::NewPhotoAnnouncer
{
public:
    bool available = true;
    QStringList calls;

    bool isAvailable() const override { return available; }
    void announceNewPhotos(quint64 count, const QImage &preview) override
    {
        // A null preview adds nothing, so count 3 records "new 3" without an image and "new 3 with
        // preview" with one.
        calls << QStringLiteral("new %1%2").arg(count).arg(preview.isNull() ? "" : " with preview");
    }
    void announceInitialScan() override { calls << QStringLiteral("initial"); }
    void removeDeliveredNotifications() override { calls << QStringLiteral("remove"); }
};
