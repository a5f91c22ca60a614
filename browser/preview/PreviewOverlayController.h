#pragma once

#include "browser/bus/NotificationBasedActor.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;

namespace browser {

class NotificationCenter;
class PreviewControlBar;

// The preview's control bar and what its five buttons do: each click turns into an event code on
// the event bus (previous 1, next 0, share 2 with the share button as object, download 3, close
// 4). Every click leaves all five buttons off again: previous, next and share reset them before
// posting, download and close after. Share acts as soon as it is pressed, so its menu opens while
// the button is held. The bar is rounded (radius 10) and keeps the light look.
//
// Main thread only. The bar is a child of the parent given at construction; the controller
// does not own it otherwise.
class PreviewOverlayController : public QObject
{
    Q_OBJECT
public:
    explicit PreviewOverlayController(QWidget *viewParent = nullptr,
                                      NotificationCenter *center = nullptr);
    ~PreviewOverlayController() override;

    PreviewControlBar *view() const { return m_view; }
    QAbstractButton *previousItemButton() const;
    QAbstractButton *nextItemButton() const;
    QAbstractButton *shareItemButton() const;
    QAbstractButton *downloadItemButton() const;
    QAbstractButton *closePreviewButton() const;
    // After set-up: previous, close, next, share, download.
    QList<QAbstractButton *> buttons() const { return m_buttons; }

    // Configures the bar and its buttons; run once, by the constructor.
    void awakeFromNib();
    void unclickAllButtons();

    void clickPreviousItem();
    void clickNextItem();
    void clickShareItem(QAbstractButton *sender);
    void clickDownloadItem();
    void clickClosePreview();

private:
    NotificationBasedActor m_actor;
    QPointer<PreviewControlBar> m_view;
    QList<QAbstractButton *> m_buttons;
};

} // namespace browser
