#pragma once

namespace platform {

// The C library reads the local time zone once per process instead of checking the zone file
// again on every conversion of a local date. Without a TZ variable, glibc looks at
// /etc/localtime's metadata for every local-to-UTC conversion: one system call for each date
// parsed, stored or compared, which made scanning and sorting photos wait on the kernel. With
// TZ=":/etc/localtime" the zone is the same one, read once; a change of the system's zone is
// seen from the program's next start. A TZ the user set is left alone.
//
// Call first thing in main(), before any thread exists (it changes the environment).
class LocalTimeZone
{
public:
    static void readOnce();
};

} // namespace platform
