/*
 * Looks up the running user's home folder in the system password database and decodes it as a file
 * name. The login name's entry is used only when it belongs to the real user id; otherwise the
 * real user id's entry is used.
 */
#include "platform/UserDatabase.h"

#include "platform/FileNameCodec.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {

QString homeDirectoryFromUserDatabase()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system sets no size limit, and then a 16384-byte buffer is used
    // instead.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    if (const char *login = getlogin(); login && *login) {
        getpwnam_r(login, &entry, buffer.data(), buffer.size(), &found);
        if (found && found->pw_uid != getuid())
            found = nullptr; // a login name inherited from another user's session
    }
    if (!found)
        getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (!found || !found->pw_dir)
        return {};
    return decodeFileName(QByteArray(found->pw_dir));
}

} // namespace platform
