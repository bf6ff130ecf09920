// Windows side of lumaro-cli's platform settings: a write into a closed pipe
// already fails with an error there, no signal is raised.
#if defined(_WIN32)

#include "CliPlatform.h"

namespace CliPlatform {

void IgnoreBrokenPipeSignal() {}

}  // namespace CliPlatform

#endif
