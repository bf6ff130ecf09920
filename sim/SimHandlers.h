#pragma once
// Command handlers of the simulated detector, one per command group.
#include "SimModel.h"

using SimHandler = SimReply (*)(SimModel& model, const SimFrame& frame, SimClock::time_point now);

// The handler of a command byte, nullptr when the detector knows no such command.
SimHandler SimHandlerFor(std::uint8_t command);

// The reply to a read of block number block of the selected area (NAK when
// there is no such block).
SimReply SimBlockReply(SimModel& model, int block);

// The raw 16-byte logo frame that follows an accepted 0x72.
SimReply SimHandleLogoText(SimModel& model, const SimFrame& frame, SimClock::time_point now);
