#pragma once
// Multi-command sequences shared by the window and the command line. Each
// runs inside one connection (after Connect, before Disconnect) and stops at
// its first nonzero result.
#include <cstdint>
#include <functional>

#include "SGDComms.h"

// The identification that a sequence runs first: reads the identity block
// into info and checks the model code (146 for another model). The window's
// also shows the identity.
using IdentifyStep = std::function<LinkResult(TComSGD& link, DeviceInfo& info)>;
// The plain one, with the expected model 1.
LinkResult IdentifyModel(TComSGD& link, DeviceInfo& info);

// Runs step up to three times, until it returns 0; the last result is returned.
LinkResult TryThreeTimes(const std::function<LinkResult()>& step);

// Reads both pages, each up to three tries; the outputs are written only when
// both pages were read.
LinkResult ReadPagesWithRetries(TComSGD& link, SettingsPage& settings, SensorPage& sensor);

// Leading bytes of each page written by a page write mode (0 Write Device,
// 1 Sensor, 2 Read File; any other value writes as 0).
struct WriteExtent {
    std::uint8_t settingsBytes;
    std::uint8_t sensorBytes;
};
WriteExtent WriteExtentForMode(int mode);

// Encodes both pages of the image and writes their leading extents, each page
// up to three tries.
LinkResult WritePagesWithRetries(TComSGD& link, const PageImage& image, int mode);
