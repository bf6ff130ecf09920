#pragma once
// The simulated detector's line inside this process: two byte queues between
// the detector's thread and one serial port of this process, which opens it
// by its device name ("sim:1", "sim:2", ...) through CreateSystemSerialPort.
// No pseudo-terminal and no system call, so --simulate works on every system.
//
// The port keeps the contract of SerialPort: one port at a time may have the
// line open (a second open is refused as busy), input is discarded on open,
// I/O on a closed port raises PortError, and the waits block until bytes
// arrive or the deadline passes. Bytes the detector sends while no port has
// the line open are lost, as they would be on a pseudo-terminal that is
// flushed when opened.
#include <memory>

#include "SerialPort.h"
#include "SimLine.h"

struct SimInProcessChannel;

class SimInProcessLine final : public SimLine {
public:
    // Registers a new device name for the line; unregistered again when the
    // line goes. A port still open then reads nothing more.
    SimInProcessLine();
    ~SimInProcessLine() override;
    SimInProcessLine(const SimInProcessLine&) = delete;
    SimInProcessLine& operator=(const SimInProcessLine&) = delete;

    QString devicePath() const override;
    WaitResult waitReadable(std::optional<SimClock::time_point> deadline) override;
    bool sleepUntil(SimClock::time_point deadline) override;
    int read(std::uint8_t* buffer, int max) override;
    void write(const std::uint8_t* data, int count) override;
    void discardUnread() override;
    void stop() override;

private:
    std::shared_ptr<SimInProcessChannel> m_channel;
};
