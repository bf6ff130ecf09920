// Windows side of the history's platform layer: the user's login name.
#if defined(_WIN32)

#include "HistoryPlatform.h"

#include <windows.h>

namespace HistoryPlatform {

QString UserLogin()
{
    wchar_t name[257];
    DWORD size = DWORD(sizeof name / sizeof name[0]);
    if (!GetUserNameW(name, &size) || size == 0) return {};
    return QString::fromWCharArray(name, int(size) - 1);
}

}  // namespace HistoryPlatform

#endif
