#pragma once
// The few operating-system services the link needs, each behind one call so
// that the rest of the link stays portable: precise sleeps to an absolute
// deadline on the monotonic clock, the native serial port, and the system's
// names of the bridge's port nodes.
#include <memory>

#include <QString>

#include "PlatformError.h"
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

// The device to open for bridge port number n: "COM3" or "\\.\COM12" on
// Windows; the cp210x node /dev/ttyUSB<n - 1> on Linux.
QString BridgeDeviceName(int portNumber);

// The port number a port node's name (as QSerialPortInfo gives it) stands for,
// unchecked against the range of port numbers; 0 when it has none.
int BridgePortNumberOfNode(const QString& nodeName);

// What a refused open of a serial port means: on Windows a COM port has no
// rights per user, so access is refused when another program holds it.
ErrorKind KindOfRefusedPortAccess();

}  // namespace LinkPlatform
