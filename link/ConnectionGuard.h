#pragma once
// One connection to the detector around a device operation's commands, shared
// by the window and the command line: connect to the preferred port with the
// wake-up time, run the commands, then disconnect with the right result, also
// when an exception passes.
#include <cstdint>
#include <functional>

#include "SGDComms.h"

// Connect(preferredPort, wakeSeconds); when that returns 0, commands (which
// may be empty); then Disconnect with the first nonzero result, or 0. The
// result of Connect is returned when it fails.
//
// An exception from the commands passes through after the disconnect. A
// PortError means the port itself failed: the port is closed without a
// sign-off. Anything else (a file that cannot be written, a failure in the
// window) failed on the PC's side: a detector that was answering at the last
// exchange gets its sign-off before the port is closed, so that it does not
// stay awake.
LinkResult RunInConnection(TComSGD& link, std::uint8_t preferredPort, float wakeSeconds,
                           const std::function<LinkResult(TComSGD&)>& commands);
