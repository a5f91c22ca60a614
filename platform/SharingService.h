#pragma once

#include "platform/SharingItem.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace platform {

class SharingServiceDelegate;

// A way of handing photos to something outside the browser (e-mail, a phone, the clipboard ...),
// with the title and icon a menu shows for it. Main thread only.
class SharingService : public QObject
{
    Q_OBJECT
public:
    SharingService(const QString &title, const QIcon &image, QObject *parent = nullptr)
        : QObject(parent)
        , m_title(title)
        , m_image(image)
    {}

    QString title() const { return m_title; }
    QIcon image() const { return m_image; }

    // Not owned; must outlive the service or be reset.
    void setDelegate(SharingServiceDelegate *delegate) { m_delegate = delegate; }
    SharingServiceDelegate *delegate() const { return m_delegate; }

    // Hands the items over. Returns at once; the outcome reaches the delegate later.
    virtual void performWithItems(const QList<SharingItem> &items) = 0;

protected:
    void reportShared(const QList<SharingItem> &items);
    void reportFailure(const QList<SharingItem> &items, const QString &error);

private:
    QString m_title;
    QIcon m_image;
    SharingServiceDelegate *m_delegate = nullptr;
};

} // namespace platform
