/*
 * Lists the browser's twelve user-defaults keys and a fallback map for eight of them;
 * instructionsShown, eulaAccepted, prefsForAppVersion and moveToApplicationsFolderAlertSuppress
 * get no registered value.
 */
#include "browser/settings/BrowserDefaults.h"

#include "browser/settings/UserDefaults.h"

namespace browser {

QStringList BrowserDefaults::allKeys()
{
    return {previewSize(),  initialPhotoNumber(),      scalePhotosUpDown(),
            copyAsFiles(),  adaptWindowWidth(),        hideDockIcon(),
            introduced(),   suppressHidePhotosAlert(), instructionsShown(),
            eulaAccepted(), prefsForAppVersion(),      moveToApplicationsFolderAlertSuppress()};
}

QVariantMap BrowserDefaults::registeredValues()
{
    // Keyed through the same accessors as allKeys, so renaming a key changes both.
    return {
        {previewSize(), 1},          {copyAsFiles(), true},
        {initialPhotoNumber(), 0},   {scalePhotosUpDown(), true},
        {adaptWindowWidth(), false}, {hideDockIcon(), false},
        {introduced(), false},       {suppressHidePhotosAlert(), false},
    };
}

void BrowserDefaults::registerDefaults(UserDefaults &defaults)
{
    defaults.registerDefaults(registeredValues());
}

} // namespace browser
