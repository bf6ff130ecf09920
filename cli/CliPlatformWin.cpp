// Windows side of lumaro-cli's platform settings: a write into a closed pipe
// already fails with an error there, no signal is raised.
#if defined(_WIN32)

#include "CliPlatform.h"

#include <io.h>
#include <stdio.h>

namespace CliPlatform {

void IgnoreBrokenPipeSignal() {}

bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

}  // namespace CliPlatform

#endif
