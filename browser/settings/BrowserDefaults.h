#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace browser {

class UserDefaults;

// Every user-defaults key of the browser, and the fallback values registered at every start.
// Keys without a registered value read as false, 0 or absent until written.
class BrowserDefaults
{
public:
    // Thumbnail size step of the grid: 0 small, 1 medium, 2 large. Registered 1.
    static QString previewSize() { return QStringLiteral("PreviewSize"); }
    // Page size: 0 for 50, 1 for 300, 2 for 10000 photos. Registered 0.
    static QString initialPhotoNumber() { return QStringLiteral("InitialPhotoNumber"); }
    // The preview enlarges photos smaller than the view. Registered true.
    static QString scalePhotosUpDown() { return QStringLiteral("ScalePhotosUpDown"); }
    // The grid copies file URLs and paths (true) or the first photo's image data. Registered true.
    static QString copyAsFiles() { return QStringLiteral("CopyAsFiles"); }
    // Registered only; nothing reads it. Registered false.
    static QString adaptWindowWidth() { return QStringLiteral("AdaptWindowWidth"); }
    // Observed; applying it changes nothing. Registered false.
    static QString hideDockIcon() { return QStringLiteral("HideDockIcon"); }
    // The introduction slides have been closed once. Registered false.
    static QString introduced() { return QStringLiteral("Introduced"); }
    // Hide photos without asking. Registered false.
    static QString suppressHidePhotosAlert() { return QStringLiteral("SuppressHidePhotosAlert"); }
    // The one-time instruction sheet has been shown.
    static QString instructionsShown() { return QStringLiteral("InstructionsShown"); }
    // The end-user agreement was accepted.
    static QString eulaAccepted() { return QStringLiteral("EULAAccepted"); }
    // The version of the application that last ran (a string).
    static QString prefsForAppVersion() { return QStringLiteral("prefsForAppVersion"); }
    // The offer to move the application into an Applications folder is not shown again.
    static QString moveToApplicationsFolderAlertSuppress()
    {
        return QStringLiteral("moveToApplicationsFolderAlertSuppress");
    }

    // Every key above.
    static QStringList allKeys();
    // The fallback values, keyed by name.
    static QVariantMap registeredValues();
    // Registers the fallback values in `defaults`; done once at start, before anything reads them.
    static void registerDefaults(UserDefaults &defaults);
};

} // namespace browser
