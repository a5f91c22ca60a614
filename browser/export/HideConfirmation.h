#pragma once

#include "browser/status/AlertSheetController.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace browser {

class UserDefaults;

// Asks before photos are hidden for good. The question is a warning sheet over the main window
// with one-photo or plural texts (the plural informative text names the number) and a "Do not ask
// again" checkbox. A ticked checkbox sets "SuppressHidePhotosAlert" and writes the preferences at
// once, whichever button was pressed; from then on photos are hidden without a question. Only the
// default button hides.
//
// Main thread only. The preferences must outlive the object.
class HideConfirmation : public QObject
{
    Q_OBJECT
public:
    // `hide` hides the photos with these paths (through the library) and closes the preview.
    HideConfirmation(UserDefaults &defaults, std::function<void(const QStringList &paths)> hide,
                     QObject *parent = nullptr);

    // The file-system paths of a hide list, in order: a list of file URLs, as the event bus
    // carries it (URLs that are not local files are left out).
    static QStringList pathsFromHideList(const QVariant &hideList);
    // What the sheet says for this many photos.
    static AlertSheetController::Content contentForCount(qsizetype count);

    // Hides the photos of `hideList` after confirmation on `window`, or at once when the
    // question is suppressed. Nothing happens for an empty list, or while the question for an
    // earlier request is still open.
    void hidePhotos(const QVariant &hideList, QWidget *window);

    AlertSheetController &sheetController() { return m_sheet; }

private:
    UserDefaults &m_defaults;
    std::function<void(const QStringList &)> m_hide;
    AlertSheetController m_sheet;
};

} // namespace browser
