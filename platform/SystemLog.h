#pragma once

#include <QString>

#include <memory>

namespace platform {

// Where a program's one-line log messages end up.
class LogSink
{
public:
    virtual ~LogSink() = default;
    virtual void write(const QString &line) = 0;
};

// Writes to the system log (syslog, read by journald) under the given identity, and to standard
// error too unless the program runs under systemd, whose journal already has that stream.
class SyslogSink final : public LogSink
{
public:
    explicit SyslogSink(const QString &identity);
    ~SyslogSink() override;
    void write(const QString &line) override;

private:
    QByteArray m_identity; // openlog keeps the pointer, so the bytes must outlive the sink
};

// Writes through Qt's message handler (stderr by default).
class DiagnosticSink final : public LogSink
{
public:
    void write(const QString &line) override;
};

// The two programs log differently: the agent writes its fixed-text messages to the system log and
// nothing else; the browser writes none of those, only its own diagnostics. Code that logs says
// which kind of line it writes, and the program chooses the flavour once at start.
class SystemLog
{
public:
    enum class Flavour { Agent, Application };

    // Thread-safe. The sink is owned by the log from now on; null silences that kind of line.
    static void configure(Flavour flavour, std::unique_ptr<LogSink> sink);
    static Flavour flavour();

    // A line that only the agent writes.
    static void agent(const QString &line);
    // A diagnostic that only the browser writes.
    static void diagnostic(const QString &line);
    // A failure that a person needs to hear about from either program: the agent's log gets it
    // as well as the browser's diagnostics.
    static void failure(const QString &line);
};

} // namespace platform
