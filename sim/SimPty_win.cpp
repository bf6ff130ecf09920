// The simulator serves a pseudo-terminal, which this system does not have:
// the library builds, and starting a simulated detector reports that.
#if defined(_WIN32)
#include "SimPty.h"

#include <csignal>
#include <stdexcept>

SimPty::SimPty()
{
    throw std::runtime_error("the simulated detector needs pseudo-terminals, which this system does not offer");
}

SimPty::~SimPty() = default;
SimPty::WaitResult SimPty::waitReadable(std::optional<SimClock::time_point>) { return WaitResult::Stopped; }
bool SimPty::sleepUntil(SimClock::time_point) { return false; }
int SimPty::read(std::uint8_t*, int) { return 0; }
void SimPty::write(const std::uint8_t*, int) {}
void SimPty::discardUnread() {}
void SimPty::stop() {}
void SimPreciseTimers() {}
void SimBlockTerminationSignals() {}
int SimWaitForTerminationSignal() { return SIGTERM; }
#endif
