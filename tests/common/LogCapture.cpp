/*
 * Routes the system log into an in-memory list of lines, guarded by a mutex, while a LogCapture
 * exists.
 */
#include "common/LogCapture.h"

namespace {

class BufferSink final : public platform::LogSink
{
public:
    explicit BufferSink(std::shared_ptr<LogCapture::Buffer> buffer)
        : m_buffer(std::move(buffer))
    {}
    void write(const QString &line) override
    {
        QMutexLocker lock(&m_buffer->mutex);
        m_buffer->lines.append(line);
    }

private:
    // Shared with the capture, so the buffer stays valid as long as either the sink or the capture
    // holds it.
    std::shared_ptr<LogCapture::Buffer> m_buffer;
};

} // namespace

LogCapture::LogCapture(platform::SystemLog::Flavour flavour)
    : m_buffer(std::make_shared<Buffer>())
{
    platform::SystemLog::configure(flavour, std::make_unique<BufferSink>(m_buffer));
}

LogCapture::~LogCapture()
{
    platform::SystemLog::configure(platform::SystemLog::Flavour::Agent, nullptr);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&m_buffer->mutex);
    return m_buffer->lines;
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_buffer->mutex);
    m_buffer->lines.clear();
}
