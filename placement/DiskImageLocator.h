#pragma once

#include <QByteArray>
#include <QString>

namespace placement {

// A loop-mounted image file that holds a folder: what to unmount and which loop device to let go.
struct DiskImage
{
    QString mountSource; // the mounted block device, e.g. "/dev/loop3" or "/dev/loop3p1"
    QString loopDevice;  // its loop device, e.g. "/dev/loop3"
    QString backingFile; // the image file behind the loop device

    bool isValid() const { return !loopDevice.isEmpty(); }
};

// Finds whether a folder lives on a loop-mounted image file: the mount that holds it (the last
// mount of the longest mount point above it in the mount table) must come from a loop device that
// has a backing file. The root file system never counts. All reads are plain functions of their
// input, so tests feed fixtures.
class DiskImageLocator
{
public:
    // The mount source of the mount that holds `folder` (an absolute path without links), from the
    // text of a /proc/<pid>/mountinfo file; empty when it is the root mount or none matches.
    static QString mountSourceOf(const QString &folder, const QByteArray &mountInfo);

    // The loop device of `mountSource` from the output of "losetup --json": the device itself or,
    // for a partition of it, its parent; invalid when no loop device with a backing file matches or
    // the output cannot be read.
    static DiskImage loopImageOf(const QString &mountSource, const QByteArray &losetupJson);

    // Both steps for the running system: reads `mountInfoPath` and runs "losetup --json" (found on
    // PATH). Any failure means no disk image.
    static DiskImage locate(const QString &folder, const QString &mountInfoPath);
};

} // namespace placement
