/*
 * Builds the identification, the page reads and the page writes from single link commands, adding
 * retries around the page transfers. Reads are repeated after any failure, writes only after
 * failures that a new attempt could cure. Nothing here opens or closes the connection, so the
 * caller must hold it open throughout.
 */
#include "Sequences.h"

#include "ConfigFile.h"

LinkResult IdentifyDevice(TComSGD& link, DeviceInfo& info, const IdentityDisplay& display)
{
    if (display.clear)
        display.clear();
    const LinkResult r = link.ReadDeviceInfo(info);
    if (r != LR::Success)
        return r;
    if (display.show)
        display.show(info);
    return CheckModel(info.ModelCode, kExpectedModel);
}

LinkResult TryThreeTimes(const std::function<LinkResult()>& step)
{
    LinkResult r = step();
    // The first call is already counted, so at most two more follow.
    for (int tries = 1; r != LR::Success && tries < 3; ++tries)
        r = step();
    return r;
}

namespace {

// A page write tried again while the link failed it. A write the detector
// took but does not hold, or one stopped for want of a backup, would only
// fail the same way again.
LinkResult TryPageWrite(const std::function<LinkResult()>& write)
{
    LinkResult r = write();
    for (int tries = 1; r != LR::Success && r != LR::VerifyFailed && r != LR::BackupFailed && tries < 3; ++tries)
        r = write();
    return r;
}

}  // namespace

LinkResult ReadPagesWithRetries(TComSGD& link, SettingsPage& settings, SensorPage& sensor)
{
    SettingsPage s{};
    SensorPage p{};
    LinkResult r = TryThreeTimes([&] { return link.ReadSettingsPage(s); });
    if (r == LR::Success)
        r = TryThreeTimes([&] { return link.ReadSensorPage(p); });
    if (r == LR::Success) {
        settings = s;
        sensor = p;
    }
    return r;
}

WriteExtent WriteExtentForMode(int mode)
{
    switch (mode) {
    case 1: return {8, 22};
    case 2: return {kConfiguredSettingsBytes, kConfiguredSensorBytes};
    default: return {8, 10};
    }
}

LinkResult WritePagesWithRetries(TComSGD& link, const PageImage& image, int mode)
{
    // Both pages are encoded once, before the first write, so a retry sends the same bytes again.
    const WirePage settings = EncodeSettingsPage(image.Settings);
    const WirePage sensor = EncodeSensorPage(image.Sensor);
    const WriteExtent extent = WriteExtentForMode(mode);
    LinkResult r = TryPageWrite([&] { return link.WriteSettingsPage(settings, extent.settingsBytes); });
    // The sensor page is written only after the settings page succeeded. If it then fails, the
    // detector keeps the new settings beside its old sensor page.
    if (r == LR::Success)
        r = TryPageWrite([&] { return link.WriteSensorPage(sensor, extent.sensorBytes); });
    return r;
}
