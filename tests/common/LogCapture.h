#pragma once

#include "platform/SystemLog.h"

#include <QMutex>
#include <QStringList>

#include <memory>

// Records every log line of one flavour while it exists; restores the silent default afterwards.
class LogCapture
{
public:
    explicit LogCapture(platform::SystemLog::Flavour flavour = platform::SystemLog::Flavour::Agent);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    void clear();

    struct Buffer
    {
        mutable QMutex mutex;
        QStringList lines;
    };

private:
    std::shared_ptr<Buffer> m_buffer;
};
