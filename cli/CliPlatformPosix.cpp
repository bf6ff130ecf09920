// POSIX side of lumaro-cli's platform settings.
#if !defined(_WIN32)

#include "CliPlatform.h"

#include <csignal>

namespace CliPlatform {

void IgnoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace CliPlatform

#endif
