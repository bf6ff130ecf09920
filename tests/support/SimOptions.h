#pragma once
// Options of the simulated detector shared by the tests.
#include "SimDetector.h"

// The simulated detector answering at once, without the line's byte times.
inline SimDetector::Options UnpacedSim()
{
    SimDetector::Options o;
    o.pacing = false;
    return o;
}
