// The part of lumaro-cli's platform layer that the C runtime provides alike
// on every system it builds for: on POSIX systems and in the Windows runtime a
// failed write leaves its reason in errno.
#include "CliPlatform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace CliPlatform {

bool WriteStandardOutput(const char* data, qint64 size, QString& reason)
{
    errno = 0;
    const std::size_t written = std::fwrite(data, 1, std::size_t(size), stdout);
    const bool flushed = std::fflush(stdout) == 0;
    if (qint64(written) == size && flushed)
        return true;
    const int code = errno;
    reason = code != 0 ? QString::fromLocal8Bit(std::strerror(code)) : QStringLiteral("write error");
    std::clearerr(stdout);
    return false;
}

}  // namespace CliPlatform
