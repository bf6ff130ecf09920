#pragma once
// The operating-system side of the simulated detector: the pseudo-terminal it
// serves, blocking waits on a monotonic clock, and the signal wait of the
// qor-sim executable. Every system call of the simulator lives behind this.
#include <chrono>
#include <cstdint>
#include <optional>

#include <QString>

#include "SimLine.h"

class SimPty final : public SimLine {
public:
    // Opens a pseudo-terminal pair in raw mode; throws std::runtime_error.
    SimPty();
    ~SimPty() override;
    SimPty(const SimPty&) = delete;
    SimPty& operator=(const SimPty&) = delete;

    QString slavePath() const { return m_slavePath; }
    QString devicePath() const override { return m_slavePath; }

    // The master side of the terminal is the detector's side of the line.
    WaitResult waitReadable(std::optional<SimClock::time_point> deadline) override;
    bool sleepUntil(SimClock::time_point deadline) override;
    int read(std::uint8_t* buffer, int max) override;
    void write(const std::uint8_t* data, int count) override;
    void discardUnread() override;
    void stop() override;

private:
    int m_master = -1;
    int m_slave = -1;    // held open so the master never sees a hang-up
    int m_stopRead = -1;
    int m_stopWrite = -1;
    QString m_slavePath;
};

// Makes the calling thread's timed waits precise (short byte times).
void SimPreciseTimers();

// For the qor-sim executable: block SIGINT/SIGTERM in every thread (call
// before any thread starts), then wait for one of them; returns its number.
void SimBlockTerminationSignals();
int SimWaitForTerminationSignal();
