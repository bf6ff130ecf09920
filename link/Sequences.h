#pragma once
// Multi-command sequences shared by the window and the command line. Each
// runs inside one connection (after Connect, before Disconnect) and stops at
// its first nonzero result.
#include <cstdint>
#include <functional>

#include "SGDComms.h"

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
