/*
 * Confirms the hiding of photos before it is done. `hidePhotos` turns the event-bus hide list into
 * local paths with `pathsFromHideList`. It then either calls the hide callback at once, when the
 * suppression preference is set, or opens the sheet with text from `contentForCount`. The sheet's
 * callback is guarded by a `QPointer`. It stores a ticked suppression box whatever the answer, and
 * only the default button hides.
 */
#include "browser/export/HideConfirmation.h"

#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/UserDefaults.h"
#include "browser/status/StatusLook.h"

#include <QUrl>

namespace browser {

HideConfirmation::HideConfirmation(UserDefaults &defaults,
                                   std::function<void(const QStringList &)> hide, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_hide(std::move(hide))
    , m_sheet(this)
{}

QStringList HideConfirmation::pathsFromHideList(const QVariant &hideList)
{
    QList<QUrl> urls;
    // Three shapes are accepted: a list of URLs, a single URL, or any list whose items each
    // convert on their own.
    if (hideList.metaType() == QMetaType::fromType<QList<QUrl>>()) {
        urls = hideList.value<QList<QUrl>>();
    } else if (hideList.metaType() == QMetaType::fromType<QUrl>()) {
        urls << hideList.toUrl();
    } else {
        for (const QVariant &item : hideList.toList()) {
            // A URL given as text, or a bare absolute path.
            const QString text = item.toString();
            // A text starting with "/" is taken as a local path and made a file URL. Any other
            // item goes through QVariant's URL conversion.
            urls << (item.metaType() != QMetaType::fromType<QUrl>() && text.startsWith(u'/')
                         ? QUrl::fromLocalFile(text)
                         : item.toUrl());
        }
    }
    QStringList paths;
    for (const QUrl &url : std::as_const(urls)) {
        // Non-local URLs are dropped here, so a list of only remote URLs yields no paths, and
        // `hidePhotos` then does nothing.
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

AlertSheetController::Content HideConfirmation::contentForCount(qsizetype count)
{
    // Only exactly 1 takes the singular texts, so any other count, including 0, takes the plural
    // ones.
    const bool one = count == 1;
    AlertSheetController::Content content;
    content.messageText = StatusLook::text(one ? QStringLiteral("Hide this photo permanentely?")
                                               : QStringLiteral("Hide these photos permanentely?"));
    content.defaultButtonTitle =
        StatusLook::text(one ? QStringLiteral("Hide Photo") : QStringLiteral("Hide Photos"));
    content.otherButtonTitle = StatusLook::text(QStringLiteral("Cancel"));
    content.informativeText =
        one ? StatusLook::text(QStringLiteral("confirmHidingPhoto"))
            : StatusLook::text(QStringLiteral("confirmHidingPhotos")).arg(count);
    content.showsSuppressionButton = true;
    return content;
}

void HideConfirmation::hidePhotos(const QVariant &hideList, QWidget *window)
{
    const QStringList paths = pathsFromHideList(hideList);
    // A request made while a sheet is open is dropped, not queued.
    if (paths.isEmpty() || m_sheet.isSheetShown())
        return;
    if (m_defaults.boolForKey(BrowserDefaults::suppressHidePhotosAlert())) {
        m_hide(paths);
        return;
    }
    // The sheet may answer after this object is destroyed; the guard makes the callback do nothing
    // then.
    QPointer<HideConfirmation> self(this);
    m_sheet.beginSheet(window, contentForCount(paths.size()),
                       [self, paths](AlertSheetController::Response response, bool suppress) {
                           if (!self)
                               return;
                           if (suppress) {
                               self->m_defaults.setBool(BrowserDefaults::suppressHidePhotosAlert(),
                                                        true);
                               self->m_defaults.synchronize();
                           }
                           if (response == AlertSheetController::Response::DefaultButton)
                               self->m_hide(paths);
                       });
}

} // namespace browser
