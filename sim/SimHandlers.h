#pragma once
// Command handlers of the simulated detector, one per command group, and the
// framing rules that depend on the command set. They work on the state model;
// the transport calls them.
#include "SimModel.h"

// Bytes needed for the frame that starts at the front of bytes (not empty),
// or 0 when its first byte starts no frame and is to be dropped.
int SimFrameLength(const SimModel& model, const QByteArray& bytes, SimFrame::Kind* kind);

// A valid frame while the detector is awake: the model notes it, then the
// handler of its command answers (none for an unknown command).
SimReply SimHandleFrame(SimModel& model, const SimFrame& frame, SimClock::time_point now);

using SimHandler = SimReply (*)(SimModel& model, const SimFrame& frame, SimClock::time_point now);

// The handler of a command byte, nullptr when the detector knows no such command.
SimHandler SimHandlerFor(std::uint8_t command);

// The reply to a read of block number block of the selected area (NAK when
// there is no such block).
SimReply SimBlockReply(SimModel& model, int block);

// The raw 16-byte logo frame that follows an accepted 0x72.
SimReply SimHandleLogoText(SimModel& model, const SimFrame& frame, SimClock::time_point now);
