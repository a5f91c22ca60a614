#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace platform {

class Workspace;

// Hands a "glimmerfold://" URL command to the browser, starting the browser when none runs. The
// sending takes a while (the browser may have to start first), so it returns at once and reports
// its end. Main thread.
class UrlCommandSender : public QObject
{
    Q_OBJECT

public:
    // Over the session bus to the browser's bus name, which the bus starts on demand; through the
    // workspace's scheme handler where the bus cannot reach the browser.
    static std::unique_ptr<UrlCommandSender> create(QObject *parent = nullptr);

    using QObject::QObject;
    ~UrlCommandSender() override = default;

    virtual void send(const QString &url) = 0;
    // True from `send` until `finished`.
    virtual bool isSending() const = 0;

signals:
    // The browser took the URL (`delivered`) or could not be reached.
    void finished(bool delivered);
};

} // namespace platform
