// POSIX side of the history's platform layer: the user's login from the
// password database (the effective user, not a variable anyone can set).
#if !defined(_WIN32)

#include "HistoryPlatform.h"

#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace HistoryPlatform {

QString UserLogin()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0) size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

}  // namespace HistoryPlatform

#endif
