#pragma once
// The guided bump test on the link's thread, inside an open connection: the
// sensor page (low alarm level, sensor type), then the gas channel read once
// a second through the logger's reading schedule, each reading fed to the
// BumpTest machine, until it has an outcome, the user cancels or the link
// fails for good. Nothing is written to the detector. Every change of what
// the dialog shows goes out as a BumpTestView sample, and the phase's
// seconds as progress (elapsed of the phase's limit, with the instruction).
#include "BumpTest.h"
#include "GasLogger.h"
#include "OperationContext.h"
#include "SGDComms.h"

struct BumpTestRun {
    // The result for the connection: the sensor page read's when it failed,
    // else that of the last exchange of the readings.
    LinkResult linkResult = LR::Success;
    bool pageRead = false;
    SensorPage page{};       // as read at the start
    BumpTestResult result;   // verdict None when the page could not be read
};

// The limits come from settings (LoadBumpTestSettings, or the command line's
// --limit). The clock is the logger's: the system clock in use, a virtual one
// in tests.
BumpTestRun RunBumpTest(TComSGD& link, OperationContext& ctx, const BumpTestSettings& settings, LoggerClock& clock,
                        const std::function<QString(int)>& text = {});
