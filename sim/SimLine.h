#pragma once
// The line the simulated detector serves: its side of a pseudo-terminal, or
// an in-process line that a port of this process opens by name. The detector
// waits, reads and writes through this and nothing else.
#include <chrono>
#include <cstdint>
#include <optional>

#include <QString>

using SimClock = std::chrono::steady_clock;

class SimLine {
public:
    virtual ~SimLine() = default;

    // The device name a serial port opens to reach the detector.
    virtual QString devicePath() const = 0;

    enum class WaitResult { Readable, Timeout, Stopped };
    // Blocks until the host has sent bytes, the deadline passes (none: no
    // deadline) or stop() was called.
    virtual WaitResult waitReadable(std::optional<SimClock::time_point> deadline) = 0;
    // Blocks until the deadline; false when stop() was called meanwhile.
    virtual bool sleepUntil(SimClock::time_point deadline) = 0;
    // Bytes the host has sent, at most max; never blocks.
    virtual int read(std::uint8_t* buffer, int max) = 0;
    // Writes what the line takes now; bytes that find the host's queue full
    // (nobody reading) are lost, as light would be.
    virtual void write(const std::uint8_t* data, int count) = 0;
    // Discards bytes sent to the host that it has not read yet.
    virtual void discardUnread() = 0;
    // Wakes every wait, now and later; callable from any thread.
    virtual void stop() = 0;
};
