// POSIX side of lumaro-cli's platform settings.
#if !defined(_WIN32)

#include "CliPlatform.h"

#include <csignal>

#include <unistd.h>

namespace CliPlatform {

void IgnoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

}  // namespace CliPlatform

#endif
