/*
 * Keeps two lists of weakly held owners and their handlers, one for dark and one for light, and
 * runs one list when the colour-scheme source signals a change. themeChanged() reads the current
 * state and skips the broadcast when it matches the last one. store() and _broadcastDarkMode()
 * first purge owners whose QPointer has gone null, so stale entries never run and never hold an
 * address a new owner reuses.
 */
#include "browser/appearance/QRVTheDarkSide.h"

#include "platform/ColorSchemeSource.h"

#include <algorithm>

namespace browser {

QRVTheDarkSide::QRVTheDarkSide(std::shared_ptr<platform::ColorSchemeSource> source)
    : m_source(std::move(source))
{
    // Without a source, no change signal ever arrives, so nothing broadcasts on its own and the
    // service always reads as light.
    if (m_source)
        connect(m_source.get(), &platform::ColorSchemeSource::changed, this,
                &QRVTheDarkSide::themeChanged);
}

QRVTheDarkSide::~QRVTheDarkSide() = default;

QRVTheDarkSide &QRVTheDarkSide::shared()
{
    static QRVTheDarkSide service(platform::ColorSchemeSource::create());
    return service;
}

bool QRVTheDarkSide::applicationReadyForTheDarkSide()
{
    return true;
}

bool QRVTheDarkSide::applicationIsOnTheDarkSide() const
{
    return m_source && m_source->prefersDark();
}

void QRVTheDarkSide::welcomeObject(QObject *owner, Handler handler, bool immediately)
{
    if (!owner)
        return;
    store(m_darkHandlers, owner, handler);
    // A null handler is still stored and replaces any earlier one, but a broadcast skips it.
    if (immediately && handler && applicationIsOnTheDarkSide())
        handler();
}

void QRVTheDarkSide::outcastObject(QObject *owner, Handler handler, bool immediately)
{
    if (!owner)
        return;
    store(m_lightHandlers, owner, handler);
    if (immediately && handler && !applicationIsOnTheDarkSide())
        handler();
}

void QRVTheDarkSide::welcomeApplicationWithBlock(Handler handler, bool immediately)
{
    // The service itself is the owner, so the handler lasts as long as the service, and a later
    // call replaces it.
    welcomeObject(this, std::move(handler), immediately);
}

void QRVTheDarkSide::outcastApplicationWithBlock(Handler handler, bool immediately)
{
    outcastObject(this, std::move(handler), immediately);
}

void QRVTheDarkSide::_broadcastDarkMode(bool dark)
{
    HandlerMap &map = dark ? m_darkHandlers : m_lightHandlers;
    dropDestroyedOwners(map);
    // Handlers may change the map while they run, so work from a copy and check each owner
    // right before its call.
    const HandlerMap snapshot = map;
    // The loop walks the copy, so it stays valid when a handler pushes or erases entries. The
    // copied QPointer still becomes null if its owner dies during the broadcast.
    for (const Entry &entry : snapshot) {
        if (entry.owner && entry.handler)
            entry.handler();
    }
}

int QRVTheDarkSide::handlerCount(bool dark) const
{
    const HandlerMap &map = dark ? m_darkHandlers : m_lightHandlers;
    return int(
        std::count_if(map.begin(), map.end(), [](const Entry &e) { return !e.owner.isNull(); }));
}

void QRVTheDarkSide::store(HandlerMap &map, QObject *owner, Handler handler)
{
    // Drop the dead first: a new owner may live at a destroyed owner's address.
    dropDestroyedOwners(map);
    const auto existing =
        std::find_if(map.begin(), map.end(), [owner](const Entry &e) { return e.owner == owner; });
    if (existing != map.end())
        existing->handler = std::move(handler);
    else
        map.push_back(Entry{owner, std::move(handler)});
}

void QRVTheDarkSide::dropDestroyedOwners(HandlerMap &map)
{
    std::erase_if(map, [](const Entry &e) { return e.owner.isNull(); });
}

void QRVTheDarkSide::themeChanged()
{
    const bool dark = applicationIsOnTheDarkSide();
    // Example: the first signal always broadcasts, even for light. After a broadcast of dark, a
    // second dark signal returns here, and a later light signal broadcasts light.
    if (m_hasBroadcast && m_lastBroadcastDark == dark)
        return;
    _broadcastDarkMode(dark);
    m_lastBroadcastDark = dark;
    m_hasBroadcast = true;
}

} // namespace browser
