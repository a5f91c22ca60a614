#include "platform/SystemLog.h"

#include <QDebug>
#include <QMutex>

#include <syslog.h>

namespace platform {

namespace {

struct LogState
{
    QMutex mutex;
    SystemLog::Flavour flavour = SystemLog::Flavour::Application;
    std::unique_ptr<LogSink> sink = std::make_unique<DiagnosticSink>();
};

LogState &state()
{
    static LogState s;
    return s;
}

void writeIf(SystemLog::Flavour wanted, const QString &line)
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.flavour == wanted && s.sink)
        s.sink->write(line);
}

} // namespace

SyslogSink::SyslogSink(const QString &identity)
    : m_identity(identity.toUtf8())
{
    // Under systemd, standard error already goes to the journal; elsewhere (run by hand, in tests)
    // each line also goes to standard error, so it can be seen without a log reader.
    const bool underJournal = qEnvironmentVariableIsSet("JOURNAL_STREAM");
    openlog(m_identity.constData(), LOG_PID | (underJournal ? 0 : LOG_PERROR), LOG_USER);
}

SyslogSink::~SyslogSink()
{
    closelog();
}

void SyslogSink::write(const QString &line)
{
    syslog(LOG_NOTICE, "%s", line.toUtf8().constData());
}

void DiagnosticSink::write(const QString &line)
{
    qWarning().noquote() << line;
}

void SystemLog::configure(Flavour flavour, std::unique_ptr<LogSink> sink)
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    s.flavour = flavour;
    s.sink = std::move(sink);
}

SystemLog::Flavour SystemLog::flavour()
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    return s.flavour;
}

void SystemLog::agent(const QString &line)
{
    writeIf(Flavour::Agent, line);
}

void SystemLog::diagnostic(const QString &line)
{
    writeIf(Flavour::Application, line);
}

void SystemLog::failure(const QString &line)
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.sink)
        s.sink->write(line);
}

} // namespace platform
