/*
 * Points TZ at the system zone file only when unset, then loads it.
 */
#include "platform/LocalTimeZone.h"

#include <cstdlib>
#include <ctime>

namespace platform {

void LocalTimeZone::readOnce()
{
    setenv("TZ", ":/etc/localtime", /*overwrite=*/0);
    tzset();
}

} // namespace platform
