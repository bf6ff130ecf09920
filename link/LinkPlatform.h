#pragma once
// The few operating-system services the link needs, each behind one call so
// that the rest of the link stays portable: precise sleeps to an absolute
// deadline on the monotonic clock, and the native serial port.
#include <memory>

#include <QString>

#include "SerialPort.h"

namespace LinkPlatform {

// Sleeps until the deadline, blocking in the operating system (no spinning).
// On Linux the calling thread's timer slack is lowered on first use so that
// short waits (1 ms settles, 1.05 ms wake spacing) end within a few
// microseconds of their deadline.
void SleepUntil(SteadyClock::time_point deadline);

// The system's own serial port (termios on POSIX systems); nullptr where the
// Qt port is the system port.
std::unique_ptr<SerialPort> CreateNativeSerialPort();

// The system's text for an error number.
QString SystemErrorText(int error);

// The calling thread's last system error number (errno, or GetLastError on
// Windows), read right after a failed call of a library.
int LastSystemError();

}  // namespace LinkPlatform
