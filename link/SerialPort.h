#pragma once
// The serial port as the link uses it: open with line settings, is-open,
// purge of input, write, a read that returns at once with what has arrived,
// and a wait that blocks in the operating system until bytes are waiting.
// Every system error is raised as one exception type, PortError, whose kind
// the port maps from the system's error.
#include <chrono>
#include <cstdint>
#include <memory>

#include <QString>

#include "PlatformError.h"

using SteadyClock = std::chrono::steady_clock;

struct LineSettings {
    int baudRate = 115200;
    int dataBits = 8;
    enum class Parity { None, Even, Odd } parity = Parity::None;
    int stopBits = 1;
};

class SerialPort {
public:
    virtual ~SerialPort() = default;
    virtual void open(const QString& deviceName, const LineSettings& settings) = 0;  // throws PortError
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual void purgeInput() = 0;
    // Number of bytes written, or -1 when the write did not complete within
    // the write time-out (1000 ms).
    virtual int write(const std::uint8_t* data, int count) = 0;
    // Bytes already received, at most max; 0 when none. Never blocks.
    virtual int read(std::uint8_t* buffer, int max) = 0;
    // Blocks until at least one byte is waiting or the deadline passes; true
    // when bytes are waiting.
    virtual bool waitReadable(SteadyClock::time_point deadline) = 0;
    // Blocks until count bytes are waiting, or the deadline passes; returns
    // false only when the deadline has passed without new bytes. A port may
    // return as soon as one byte is waiting (the default does); the termios
    // port on Linux wakes only when all count bytes are there, which spares a
    // wake-up per byte of a long reply.
    virtual bool waitForBytes(int count, SteadyClock::time_point deadline);
    virtual QString deviceName() const = 0;
};

// The port for this system: termios on POSIX systems, QSerialPort elsewhere;
// a device name registered as served in this process (InProcessPorts.h) is
// opened through its own port.
std::unique_ptr<SerialPort> CreateSystemSerialPort();
// The QSerialPort implementation, on every system.
std::unique_ptr<SerialPort> CreateQtSerialPort();
