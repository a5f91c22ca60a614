#pragma once

#include <QString>

namespace placement {

// A path as one word of a POSIX shell command: in single quotes, with every single quote in it
// written as '\'' (close, escaped quote, reopen). Nothing else is special inside single quotes,
// so spaces, "$", backquotes and newlines reach the command as they are.
QString shellQuoted(const QString &path);

} // namespace placement
