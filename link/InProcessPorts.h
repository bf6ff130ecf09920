#pragma once
// Serial devices served inside this process (the simulated detector of
// --simulate): a name that a port opens like any device name, and the factory
// of the port that reaches it. The system port (CreateSystemSerialPort) opens
// such a name through its factory and every other name as a system device, so
// the link, the bridge search and the window need no path of their own for
// it, on every platform.
#include <functional>
#include <memory>

#include <QString>

#include "SerialPort.h"

using InProcessPortFactory = std::function<std::unique_ptr<SerialPort>()>;

// Names stay registered until unregistered; a name registered again replaces
// the earlier factory.
void RegisterInProcessPort(const QString& deviceName, InProcessPortFactory factory);
void UnregisterInProcessPort(const QString& deviceName);
// A new, closed port for the device, nullptr when no such name is registered.
std::unique_ptr<SerialPort> CreateInProcessPort(const QString& deviceName);
