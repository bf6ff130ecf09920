// The two configuration pages in wire form. Input: 128 bytes of a settings
// page, 128 of a sensor page (both wire form) and 4 bytes of the device clock,
// zero where the input is shorter.
//
// Properties: every big-endian field decodes to the number its wire bytes
// spell and every other byte passes unchanged; encoding gives back the wire
// bytes; a block reply decodes like its data bytes; an in-memory page survives
// encode and decode byte for byte; the settings view composes any pages.
#include <cmath>
#include <cstring>

#include "FuzzSupport.h"
#include "GlobalUtils.h"
#include "Settings.h"
#include "SettingsView.h"

namespace {

std::uint16_t Be16(const WirePage& w, int at) { return std::uint16_t((w[at] << 8) | w[at + 1]); }
std::uint32_t Be32(const WirePage& w, int at)
{
    return (std::uint32_t(w[at]) << 24) | (std::uint32_t(w[at + 1]) << 16) | (std::uint32_t(w[at + 2]) << 8) | w[at + 3];
}

struct Field {
    int offset;
    int width;
};

// The big-endian fields of each page, as the page layouts list them.
constexpr Field kSettingsBig[] = {{16, 2}, {18, 2}, {40, 4}, {44, 4}, {48, 4}, {52, 4},
                                  {56, 2}, {58, 2}, {60, 2}, {62, 2}};
constexpr Field kSensorBig[] = {{0, 2},  {2, 2},  {4, 4},  {8, 2},  {20, 2}, {22, 2}, {24, 2}, {26, 2}, {60, 2}, {62, 2},
                                {64, 2}, {66, 2}, {68, 4}, {72, 4}, {76, 4}, {80, 4}, {84, 4}, {88, 2}, {90, 2}};

// What holds for both pages: bytes outside the big-endian fields pass
// unchanged, the decoded page encodes back to the wire bytes, a block reply
// decodes like its data bytes, and an in-memory page survives encode and
// decode.
template <typename Page, std::size_t N>
void CheckCodec(const WirePage& w, const Page& decoded, const Field (&big)[N], Page (*decodeReply)(const std::uint8_t*),
                Page (*fromWire)(const WirePage&), WirePage (*encode)(const Page&), const std::string& name)
{
    bool inBig[128] = {};
    for (const Field& f : big)
        for (int i = 0; i < f.width; ++i)
            inBig[f.offset + i] = true;
    const auto* p = reinterpret_cast<const std::uint8_t*>(&decoded);
    for (int i = 0; i < 128; ++i)
        if (!inBig[i])
            FUZZ_CHECK(p[i] == w[std::size_t(i)], name + " byte " + std::to_string(i) + " passes unchanged");
    FUZZ_CHECK(encode(decoded) == w, name + " encodes back to its wire bytes");

    std::uint8_t reply[131] = {0x80, 0x00};
    std::memcpy(reply + 2, w.data(), 128);
    reply[130] = FrameCheck(reply, 130);
    const Page fromReply = decodeReply(reply);
    FUZZ_CHECK(std::memcmp(&fromReply, &decoded, sizeof decoded) == 0, name + ": a block reply decodes like its data");

    Page memory;
    std::memcpy(&memory, w.data(), sizeof memory);
    const Page back = fromWire(encode(memory));
    FUZZ_CHECK(std::memcmp(&back, &memory, sizeof memory) == 0, name + ": an in-memory page survives encode and decode");
}

void CheckSettings(const WirePage& w)
{
    const SettingsPage s = SettingsPageFromWire(w);
    FUZZ_CHECK(s.Reserved16 == Be16(w, 16) && s.Reserved18 == Be16(w, 18), "settings 16-bit values at 16 and 18");
    FUZZ_CHECK(s.LifeRemaining == Be32(w, 40) && s.AlarmTime == Be32(w, 44), "LifeRemaining and AlarmTime");
    FUZZ_CHECK(s.LastTestStamp == Be32(w, 48) && s.TotalAlarmTime == Be32(w, 52), "LastTestStamp and TotalAlarmTime");
    FUZZ_CHECK(s.AlarmCount == Be16(w, 56) && s.SecondaryCount == Be16(w, 58), "AlarmCount and SecondaryCount");
    FUZZ_CHECK(s.TotalAlarmCount == Be16(w, 60) && s.Reserved62 == Be16(w, 62), "TotalAlarmCount and value at 62");
    CheckCodec(w, s, kSettingsBig, DecodeSettingsPage, SettingsPageFromWire, EncodeSettingsPage, "the settings page");
}

void CheckSensor(const WirePage& w)
{
    const SensorPage p = SensorPageFromWire(w);
    FUZZ_CHECK(p.HighAlarm == Be16(w, 0) && p.LowAlarm == Be16(w, 2), "HighAlarm and LowAlarm");
    FUZZ_CHECK(p.CalInterval == Be32(w, 4) && p.BumpInterval == Be16(w, 8), "CalInterval and BumpInterval");
    FUZZ_CHECK(p.SpanGas == std::int16_t(Be16(w, 20)) && p.Base == std::int16_t(Be16(w, 22)), "SpanGas and Base (signed)");
    FUZZ_CHECK(p.MaxReading == std::int16_t(Be16(w, 24)) && p.DeadZone == std::int16_t(Be16(w, 26)),
               "MaxReading and DeadZone (signed)");
    FUZZ_CHECK(p.ZeroCount == Be16(w, 60) && p.SpanCount == Be16(w, 62) && p.MinSpanCount == Be16(w, 64) &&
                   p.Reserved66 == Be16(w, 66),
               "the raw counts");
    FUZZ_CHECK(p.LastCalStamp == Be32(w, 68) && p.Reserved72 == Be32(w, 72) && p.LastBumpStamp == Be32(w, 76) &&
                   p.Reserved80 == Be32(w, 80) && p.Reserved84 == Be32(w, 84),
               "the stamps and 32-bit values");
    FUZZ_CHECK(p.Reserved88 == Be16(w, 88) && p.Reserved90 == Be16(w, 90), "the 16-bit values at 88 and 90");
    CheckCodec(w, p, kSensorBig, DecodeSensorPage, SensorPageFromWire, EncodeSensorPage, "the sensor page");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SensorTypes = BuiltInSensorTypes();
    UseShippedTexts(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WirePage settingsWire, sensorWire;
    CopyPadded(settingsWire.data(), 128, data, size, 0);
    CopyPadded(sensorWire.data(), 128, data, size, 128);
    std::uint32_t clock = 0;
    CopyPadded(&clock, sizeof clock, data, size, 256);

    CheckSettings(settingsWire);
    CheckSensor(sensorWire);

    // What the settings view shows of any pages: no crash and no undefined
    // behaviour; its numbers stay the page's own.
    const PageImage image{SettingsPageFromWire(settingsWire), SensorPageFromWire(sensorWire)};
    const SettingsViewValues v = ComposeSettingsView(image, clock);
    FUZZ_CHECK(std::abs(v.highAlarm * 10.0 - image.Sensor.HighAlarm) < 1e-6, "the high alarm is the page's, in tenths");
    FUZZ_CHECK(v.bumpIntervalDays == image.Sensor.BumpInterval, "the bump interval is the page's");
    FUZZ_CHECK(v.sensorTypeIndex == FindSensorType(image.Sensor.SensorCode), "the sensor type is found by its code");
    FUZZ_CHECK(v.userId.size() <= 6, "the user ID shows at most six characters");
    return 0;
}
