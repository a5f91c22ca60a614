#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>

namespace agent {

class TYSpotlightQueryDelegate;

// Runs the application search tool on a thread of its own and hands the paths it prints, one per
// line, to a delegate on that thread. Each query runs once.
class TYSpotlightQuery : public QThread
{
    Q_OBJECT

public:
    static std::unique_ptr<TYSpotlightQuery> query();
    static std::unique_ptr<TYSpotlightQuery>
    queryWithDelegate(std::weak_ptr<TYSpotlightQueryDelegate> delegate);

    // The search tool: by default the one shipped in the agent's bundle. Tests set their own.
    static QString toolPath();
    static void setToolPath(const QString &path);

    // The tool's output split into result lines: every "\n" ends a line, and a last empty piece
    // (output ending in a line break, or no output) is dropped. Bytes are read as ASCII.
    static QStringList resultLines(const QByteArray &output);

    QString needle() const { return m_needle; }
    QStringList options() const { return m_options; }
    void setOptions(const QStringList &options) { m_options = options; }
    QString tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }
    void setDelegate(std::weak_ptr<TYSpotlightQueryDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }

    // How long the tool may take; after that it is stopped and the result is empty, with
    // timedOut() true. Ten seconds unless set before the query starts.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    // True once a query was stopped for taking longer than its bound; read it in the delegate
    // callback or after the thread finished.
    bool timedOut() const { return m_timedOut; }

    // Sets the search text (and options) and starts the thread.
    void query(const QString &needle);
    void query(const QString &needle, const QStringList &options);

protected:
    void run() override;

private:
    QString m_needle;
    QStringList m_options;
    QString m_tag;
    std::chrono::milliseconds m_timeout{10000};
    std::atomic_bool m_timedOut{false};
    std::weak_ptr<TYSpotlightQueryDelegate> m_delegate;
};

} // namespace agent
