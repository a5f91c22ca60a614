/*
 * Passes the outcome of a share to the delegate when one is set. A failure is first logged under
 * the service's title, whether or not there is a delegate.
 */
#include "platform/SharingService.h"

#include "platform/SharingServiceDelegate.h"

namespace platform {

void SharingService::reportShared(const QList<SharingItem> &items)
{
    if (m_delegate)
        m_delegate->didShareItems(*this, items);
}

void SharingService::reportFailure(const QList<SharingItem> &items, const QString &error)
{
    qWarning("%s: %s", qPrintable(m_title), qPrintable(error));
    if (m_delegate)
        m_delegate->didFailToShareItems(*this, items, error);
}

} // namespace platform
