#pragma once
// The operating-system side of the simulated detector: the pseudo-terminal it
// serves, blocking waits on a monotonic clock, and the signal wait of the
// qor-sim executable. Every system call of the simulator lives behind this.
#include <chrono>
#include <cstdint>
#include <optional>

#include <QString>

using SimClock = std::chrono::steady_clock;

class SimPty {
public:
    // Opens a pseudo-terminal pair in raw mode; throws std::runtime_error.
    SimPty();
    ~SimPty();
    SimPty(const SimPty&) = delete;
    SimPty& operator=(const SimPty&) = delete;

    QString slavePath() const { return m_slavePath; }

    enum class WaitResult { Readable, Timeout, Stopped };
    // Blocks until the master side has bytes, the deadline passes (none: no
    // deadline) or stop() was called.
    WaitResult waitReadable(std::optional<SimClock::time_point> deadline);
    // Blocks until the deadline; false when stop() was called meanwhile.
    bool sleepUntil(SimClock::time_point deadline);
    // Bytes waiting on the master side, at most max; never blocks.
    int read(std::uint8_t* buffer, int max);
    // Writes what the line takes now; bytes that find the terminal's queue
    // full (nobody reading on the slave side) are lost, as light would be.
    void write(const std::uint8_t* data, int count);
    // Discards bytes sent to the slave side that nobody has read yet.
    void discardUnread();
    // Wakes every wait, now and later; callable from any thread.
    void stop();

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
