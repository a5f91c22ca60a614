/*
 * Runs the search tool inside QThread::run with the stored options followed by the needle,
 * collects its standard output, and hands the split lines to the delegate from the worker thread.
 * The tool path is a process-wide override kept behind a mutex; an empty override falls back to
 * the helper shipped in the bundle. The query overloads set the fields and then start the thread,
 * so the fields must not change while it runs.
 */
#include "agent/TYSpotlightQuery.h"

#include "agent/TYSpotlightQueryDelegate.h"
#include "platform/BundleLocations.h"

#include <QMutex>
#include <QProcess>

namespace agent {

namespace {

// Guards toolOverride, because query threads read it in toolPath while setToolPath may run on
// another thread.
QMutex toolMutex;
QString toolOverride;

} // namespace

std::unique_ptr<TYSpotlightQuery> TYSpotlightQuery::query()
{
    return std::make_unique<TYSpotlightQuery>();
}

std::unique_ptr<TYSpotlightQuery>
TYSpotlightQuery::queryWithDelegate(std::weak_ptr<TYSpotlightQueryDelegate> delegate)
{
    auto query = std::make_unique<TYSpotlightQuery>();
    query->setDelegate(std::move(delegate));
    return query;
}

QString TYSpotlightQuery::toolPath()
{
    QMutexLocker lock(&toolMutex);
    return toolOverride.isEmpty()
               ? platform::BundleLocations::helperToolPath(QStringLiteral("glimmerfold-app-search"))
               : toolOverride;
}

void TYSpotlightQuery::setToolPath(const QString &path)
{
    QMutexLocker lock(&toolMutex);
    toolOverride = path;
}

QStringList TYSpotlightQuery::resultLines(const QByteArray &output)
{
    QStringList lines = QString::fromLatin1(output).split(QLatin1Char('\n'));
    // split always returns at least one piece, so last() is safe to call; "a\nb\n" gives
    // ["a","b",""], which becomes ["a","b"], and empty output gives an empty list.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TYSpotlightQuery::query(const QString &needle)
{
    m_needle = needle;
    start();
}

void TYSpotlightQuery::query(const QString &needle, const QStringList &options)
{
    m_options = options;
    query(needle);
}

void TYSpotlightQuery::run()
{
    QStringList arguments = m_options;
    // An empty needle is left out, so the tool then runs with the options alone.
    if (!m_needle.isEmpty())
        arguments << m_needle;
    QByteArray output;
    const QString tool = toolPath();
    if (!tool.isEmpty()) {
        QProcess process;
        // Standard error goes to the agent's own stderr, so the output that is read holds only
        // result lines.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(tool, arguments);
        if (process.waitForStarted()) {
            process.closeWriteChannel();
            // A search tool that hangs must not keep its caller alive for ever.
            if (!process.waitForFinished(int(m_timeout.count())) &&
                process.state() != QProcess::NotRunning) {
                process.kill();
                // Waits for the killed process so that it is reaped before the thread ends.
                process.waitForFinished(-1);
                m_timedOut = true;
            } else {
                output = process.readAllStandardOutput();
            }
        }
    }
    // An expired delegate gets nothing; a tool that could not start or timed out still reports,
    // with an empty list.
    if (const auto delegate = m_delegate.lock())
        delegate->spotlightQueryDidFinishWithResult(this, resultLines(output));
}

} // namespace agent
