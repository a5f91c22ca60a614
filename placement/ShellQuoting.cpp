/*
 * Quotes one shell word: for example, it's becomes 'it'\''s'.
 */
#include "placement/ShellQuoting.h"

namespace placement {

QString shellQuoted(const QString &path)
{
    QString inner = path;
    inner.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

} // namespace placement
