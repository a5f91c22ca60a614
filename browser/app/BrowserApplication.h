#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace browser {

class AppDelegate;

// The browser as the program runs it: the application delegate over the process's own services
// (the photo library, the preferences, the event bus, the desktop's look, notifications and
// application registry, the agent's news on the session bus). The program's entry point creates
// one after it has made sure that no other browser runs. Main thread only.
class BrowserApplication : public QObject
{
    Q_OBJECT
public:
    explicit BrowserApplication(QObject *parent = nullptr);
    ~BrowserApplication() override;

    AppDelegate &delegate() const;

    // Completes the start once the event loop runs, then obeys `initialUrl` (the URL the program
    // was opened with, if any).
    void start(const QString &initialUrl = QString());
    // Obeys a URL command; one that arrives before the start is complete (a browser that the bus
    // started for it) waits for it.
    void handleURL(const QString &url);

private:
    struct Services;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<AppDelegate> m_delegate;
    bool m_started = false;
    QStringList m_waitingUrls;
};

} // namespace browser
