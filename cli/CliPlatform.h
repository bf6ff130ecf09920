#pragma once
// The few operating-system settings of lumaro-cli.

namespace CliPlatform {

// A reader that closes its end of a pipe early must not end lumaro-cli
// silently: the write then fails with an error that is reported instead.
void IgnoreBrokenPipeSignal();

}  // namespace CliPlatform
