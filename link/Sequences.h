#pragma once
// Multi-command sequences shared by the window and the command line. Each
// runs inside one connection (after Connect, before Disconnect) and stops at
// its first nonzero result.
#include <cstdint>
#include <functional>

#include "SGDComms.h"

// What the identification shows on the way (the window's identity label):
// clear before the identity block is read, show once it was read.
struct IdentityDisplay {
    std::function<void()> clear;
    std::function<void(const DeviceInfo&)> show;
};

// The identification that most operations run first, inside a connection:
// reads the identity block into info, shows it, then checks the model code
// (146 for a model other than 1). A failed read returns its result with
// nothing shown.
LinkResult IdentifyDevice(TComSGD& link, DeviceInfo& info, const IdentityDisplay& display = {});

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
// up to three tries while the link fails it; inside RunDeviceOperation a page
// that does not read back as written (196) or a backup that could not be
// read (197) ends it at once.
LinkResult WritePagesWithRetries(TComSGD& link, const PageImage& image, int mode);
