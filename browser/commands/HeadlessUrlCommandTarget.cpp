#include "browser/commands/HeadlessUrlCommandTarget.h"

#include "platform/SystemLog.h"

namespace browser {

namespace {

// The name comes from another process: keep the line short and free of control characters, which
// a terminal would otherwise interpret.
QString printable(const QString &text)
{
    constexpr qsizetype limit = 255;
    QString shown = text.left(limit);
    for (QChar &c : shown) {
        if (!c.isPrint())
            c = u'?';
    }
    return text.size() > limit ? shown + QStringLiteral("…") : shown;
}

} // namespace

void HeadlessUrlCommandTarget::bringToFront()
{
    platform::SystemLog::diagnostic(QStringLiteral("bringToFront"));
}

void HeadlessUrlCommandTarget::selectEntityWithFileName(const QString &fileName)
{
    platform::SystemLog::diagnostic(QStringLiteral("selectEntityWithFileName ") +
                                    printable(fileName));
}

void HeadlessUrlCommandTarget::selectEntitiesWithIndexSet(const IndexRange &indexes)
{
    platform::SystemLog::diagnostic(QStringLiteral("selectEntitiesWithIndexSet %1 %2")
                                        .arg(indexes.location)
                                        .arg(indexes.length));
}

} // namespace browser
