#pragma once

#include <QtGlobal>

namespace browser {

// The commands that windows, buttons, menus and the application delegate post on the browser's
// event bus. The main window controller handles all of them. Codes 6 and 10 are never posted.
enum EventCode : qint32 {
    ShowNextPhoto = 0,
    ShowPreviousPhoto = 1,
    SharePreviewedPhoto = 2, // object: the clicked button, the menu's anchor
    DownloadPreviewedPhoto = 3,
    ClosePreview = 4,
    OpenPreview = 5,
    AskToResetApplication = 7,
    FitWindowToPhoto = 8,
    BringMainWindowForward = 9,
    HidePhotos = 11, // object: the list of file URLs of the photos to hide
};

} // namespace browser
