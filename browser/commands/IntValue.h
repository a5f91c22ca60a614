#pragma once

#include <QStringView>

namespace browser {

// Reads a signed 32-bit decimal integer from the start of `text`: optional leading white space, an
// optional sign, then the digits up to the first non-digit. Text without leading digits reads as
// 0; a number beyond 32 bits reads as the nearest limit. Any text is safe, however long.
qint32 intValue(QStringView text);

} // namespace browser
