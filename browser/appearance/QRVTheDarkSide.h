#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace platform {
class ColorSchemeSource;
}

namespace browser {

// Knows whether the system is dark now, and runs the handlers that interested objects registered
// for the change to dark ("welcome") and the change to light ("outcast") when the system
// broadcasts a change of its look.
//
// Each owner has at most one handler per direction; registering again replaces it. Owners are held
// weakly: a destroyed owner's handler is dropped and never runs. Handlers are held by the service.
// A broadcast re-reads the state and runs the handlers of that state, unless the previous broadcast
// already ran them for the same state; so the first broadcast always runs them.
//
// Main thread only; handlers run on it. The process has one service, shared(); tests build their
// own over a fake source.
class QRVTheDarkSide : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    explicit QRVTheDarkSide(std::shared_ptr<platform::ColorSchemeSource> source);
    ~QRVTheDarkSide() override;

    // The process's service over the desktop's look, created on first use and kept until the
    // process ends.
    static QRVTheDarkSide &shared();

    // True: the desktop always knows a dark look, though it may prefer none.
    static bool applicationReadyForTheDarkSide();
    // True exactly when the system says it is dark; false when light, undecided or unreachable.
    bool applicationIsOnTheDarkSide() const;

    // Stores `handler` as the owner's handler for the change to dark; runs it once at once when
    // `immediately` is set and the system is dark now. A null owner stores nothing.
    void welcomeObject(QObject *owner, Handler handler, bool immediately);
    // The same for the change to light.
    void outcastObject(QObject *owner, Handler handler, bool immediately);
    // As above, owned by the application itself: kept as long as this service.
    void welcomeApplicationWithBlock(Handler handler, bool immediately);
    void outcastApplicationWithBlock(Handler handler, bool immediately);

    // Runs every live owner's handler of the dark (true) or light (false) map, in the order the
    // owners first registered. A handler may register, replace or destroy owners; an owner
    // destroyed while the broadcast runs is not called.
    void _broadcastDarkMode(bool dark);

    // The number of live owners with a handler for the change to dark (true) or light (false).
    int handlerCount(bool dark) const;

private:
    struct Entry
    {
        QPointer<QObject> owner;
        Handler handler;
    };
    using HandlerMap = std::vector<Entry>;

    static void store(HandlerMap &map, QObject *owner, Handler handler);
    static void dropDestroyedOwners(HandlerMap &map);
    void themeChanged();

    std::shared_ptr<platform::ColorSchemeSource> m_source;
    HandlerMap m_darkHandlers;
    HandlerMap m_lightHandlers;
    bool m_hasBroadcast = false;
    bool m_lastBroadcastDark = false;
};

} // namespace browser
