/*
 * Wires the preview control bar's buttons to event-bus posts through a notification actor, and
 * sets their tool tips, corner radius and look. The constructor creates the bar under the given
 * parent, connects the previous, next, download and close clicks, then calls awakeFromNib, which
 * wires share and fills the button list. Each click handler resets the buttons' checked state
 * around its post.
 */
#include "browser/preview/PreviewOverlayController.h"

#include "browser/bus/EventCode.h"
#include "browser/preview/PreviewControlBar.h"
#include "platform/StringTable.h"

#include <QToolButton>

namespace browser {

namespace {

// A text of the "UI" table; a missing one shows its key, which is also its English text.
QString uiText(const QString &key)
{
    return platform::StringTable::text(QStringLiteral("UI"), key, key);
}

} // namespace

PreviewOverlayController::PreviewOverlayController(QWidget *viewParent, NotificationCenter *center)
    : m_actor(center)
    , m_view(new PreviewControlBar(viewParent))
{
    connect(m_view->previousButton(), &QAbstractButton::clicked, this,
            &PreviewOverlayController::clickPreviousItem);
    connect(m_view->nextButton(), &QAbstractButton::clicked, this,
            &PreviewOverlayController::clickNextItem);
    connect(m_view->downloadButton(), &QAbstractButton::clicked, this,
            &PreviewOverlayController::clickDownloadItem);
    connect(m_view->closeButton(), &QAbstractButton::clicked, this,
            &PreviewOverlayController::clickClosePreview);
    awakeFromNib();
}

// With a parent, the parent deletes the bar; deleteLater defers the deletion until the event loop
// runs.
PreviewOverlayController::~PreviewOverlayController()
{
    // A bar without a parent belongs to nobody else.
    if (m_view && !m_view->parent())
        m_view->deleteLater();
}

QAbstractButton *PreviewOverlayController::previousItemButton() const
{
    // m_view is a QPointer, so once the bar is deleted every getter answers null rather than a
    // dangling button.
    return m_view ? m_view->previousButton() : nullptr;
}

QAbstractButton *PreviewOverlayController::nextItemButton() const
{
    return m_view ? m_view->nextButton() : nullptr;
}

QAbstractButton *PreviewOverlayController::shareItemButton() const
{
    return m_view ? m_view->shareButton() : nullptr;
}

QAbstractButton *PreviewOverlayController::downloadItemButton() const
{
    return m_view ? m_view->downloadButton() : nullptr;
}

QAbstractButton *PreviewOverlayController::closePreviewButton() const
{
    return m_view ? m_view->closeButton() : nullptr;
}

void PreviewOverlayController::awakeFromNib()
{
    QAbstractButton *share = shareItemButton();
    // Share acts on the press, so its menu opens while the button is held; the release that
    // follows only puts the button back to off.
    connect(share, &QAbstractButton::pressed, this, [this, share] { clickShareItem(share); });
    connect(share, &QAbstractButton::clicked, this, &PreviewOverlayController::unclickAllButtons);

    m_view->setCornerRadius(10);
    nextItemButton()->setToolTip(uiText(QStringLiteral("Next")));
    previousItemButton()->setToolTip(uiText(QStringLiteral("Previous")));
    closePreviewButton()->setToolTip(uiText(QStringLiteral("Close Preview")));
    share->setToolTip(uiText(QStringLiteral("Share")));
    downloadItemButton()->setToolTip(uiText(QStringLiteral("Download To Downloads Folder")));
    m_view->setLightAppearance();
    // The list is filled only while the bar exists; otherwise buttons() stays empty and
    // unclickAllButtons does nothing.
    if (previousItemButton())
        m_buttons = {previousItemButton(), closePreviewButton(), nextItemButton(), share,
                     downloadItemButton()};
}

void PreviewOverlayController::unclickAllButtons()
{
    // setChecked changes only checkable buttons; the others stay as they are.
    for (QAbstractButton *button : std::as_const(m_buttons))
        button->setChecked(false);
}

void PreviewOverlayController::clickPreviousItem()
{
    unclickAllButtons();
    m_actor.post(ShowPreviousPhoto);
}

void PreviewOverlayController::clickNextItem()
{
    unclickAllButtons();
    m_actor.post(ShowNextPhoto);
}

void PreviewOverlayController::clickShareItem(QAbstractButton *sender)
{
    unclickAllButtons();
    // The pressed button goes along as the post's object, wrapped as a QObject pointer, so the
    // receiver can tell which button asked.
    m_actor.post(SharePreviewedPhoto, QVariant::fromValue<QObject *>(sender));
}

void PreviewOverlayController::clickDownloadItem()
{
    // Download and close post before resetting, unlike previous, next and share.
    m_actor.post(DownloadPreviewedPhoto);
    unclickAllButtons();
}

void PreviewOverlayController::clickClosePreview()
{
    m_actor.post(ClosePreview);
    unclickAllButtons();
}

} // namespace browser
