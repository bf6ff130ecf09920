// The page sequences shared by the window and the command line, against the
// simulated detector: three tries per page, nothing stored unless both pages
// were read, and the leading extents of each write mode.
#include <gtest/gtest.h>

#include "Sequences.h"
#include "SimOnBridge.h"

namespace {

struct Session : ConnectedSim {
    void failBlockReads(int n)
    {
        faults([n](SimFaults& f) { f.failNextBlockReads = n; });
    }
};

TEST(Sequences, TryThreeTimesStopsAtTheFirstSuccess)
{
    const std::vector<std::pair<std::vector<LinkResult>, std::pair<LinkResult, int>>> cases = {
        {{0}, {0, 1}}, {{162, 0}, {0, 2}}, {{162, 176, 0}, {0, 3}}, {{162, 176, 178, 0}, {178, 3}}};
    for (const auto& [results, expected] : cases) {
        size_t calls = 0;
        const LinkResult r = TryThreeTimes([&, &results = results] { return results[calls++]; });
        EXPECT_EQ(r, expected.first);
        EXPECT_EQ(int(calls), expected.second);
    }
}

TEST(Sequences, PageReadsRetryAndStoreOnlyBothPages)
{
    Session s;
    s.failBlockReads(2);  // the settings page is read on its third try
    SettingsPage settings{};
    SensorPage sensor{};
    ASSERT_EQ(ReadPagesWithRetries(s.link, settings, sensor), 0);
    const SimState state = s.sim.state();
    EXPECT_EQ(EncodeSettingsPage(settings), state.settingsWire);
    EXPECT_EQ(EncodeSensorPage(sensor), state.sensorWire);

    // The sensor page fails three times: neither output changes.
    SettingsPage keptSettings{};
    keptSettings.Options = 0x77;
    SensorPage keptSensor{};
    keptSensor.Tau = 9;
    SimFaults f;
    f.silentCommands = {0x50};
    s.sim.setFaults(f);
    EXPECT_EQ(ReadPagesWithRetries(s.link, keptSettings, keptSensor), 162);
    EXPECT_EQ(keptSettings.Options, 0x77);
    EXPECT_EQ(keptSensor.Tau, 9);
}

TEST(Sequences, WriteModesWriteTheirLeadingExtents)
{
    const std::pair<int, WriteExtent> modes[] = {{0, {8, 10}}, {1, {8, 22}}, {2, {33, 53}}, {7, {8, 10}}, {-1, {8, 10}}};
    for (const auto& [mode, extent] : modes) {
        EXPECT_EQ(WriteExtentForMode(mode).settingsBytes, extent.settingsBytes) << mode;
        EXPECT_EQ(WriteExtentForMode(mode).sensorBytes, extent.sensorBytes) << mode;
        Session s;
        const SimState before = s.sim.state();
        PageImage image{};
        std::memset(&image, 0x5A, sizeof image);  // differs from every byte the detector holds
        ASSERT_EQ(WritePagesWithRetries(s.link, image, mode), 0) << mode;
        const SimState after = s.sim.state();
        const WirePage settings = EncodeSettingsPage(image.Settings);
        const WirePage sensor = EncodeSensorPage(image.Sensor);
        for (int i = 0; i < 128; ++i) {
            EXPECT_EQ(after.settingsWire[i], i < extent.settingsBytes ? settings[i] : before.settingsWire[i])
                << "mode " << mode << " settings byte " << i;
            EXPECT_EQ(after.sensorWire[i], i < extent.sensorBytes ? sensor[i] : before.sensorWire[i])
                << "mode " << mode << " sensor byte " << i;
        }
    }
}

}  // namespace
