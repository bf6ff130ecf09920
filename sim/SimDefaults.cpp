// The state of a plausible detector: an H2S unit some twenty months into its
// life, calibrated a few days ago, with a handful of events in its logs.
#include <cstring>

#include "SimModel.h"

void SimPut16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v >> 8);
    p[1] = std::uint8_t(v);
}

void SimPut32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

namespace {

constexpr std::uint32_t kDay = 86400;
constexpr std::uint32_t kHour = 3600;
constexpr char kSerial[] = "QS00012345";

struct EventSeed {
    std::uint32_t ageSeconds;
    std::uint32_t duration;
    std::int16_t reading;
    std::uint8_t alarms;
    std::uint8_t yesNo;
};

// Oldest first, though the log keeps no order of its own.
constexpr EventSeed kEvents[] = {
    {12 * kDay + 3 * kHour + 611, 45, 112, 0x04, 0},
    {9 * kDay + 7 * kHour + 1200, 190, 168, 0x0C, 1},
    {6 * kDay + 2 * kHour + 95, 30, 104, 0x04, 0},
    {4 * kDay + 5 * kHour + 2400, 620, 255, 0x0C, 1},
    {2 * kDay + 1 * kHour + 17, 75, 131, 0x04, 1},
    {1 * kDay + 9 * kHour + 3210, 12, 32767, 0x0C, 1},
    {5 * kHour + 842, 20, 101, 0x04, 0},
    // Further kinds: high alarm alone below zero, no alarm, an hour-long
    // event, and one without duration that the log files leave out.
    {3 * kDay + 4 * kHour + 10, 4000, -5, 0x08, 0},
    {10 * kDay + 600, 15, 98, 0x00, 1},
    {11 * kDay + 3 * kHour, 3725, 1203, 0x0C, 0},
    {7 * kDay, 0, 50, 0x04, 0},
};

struct StatusSeed {
    std::uint32_t ageSeconds;
    std::int16_t value;
    std::uint8_t detail;
    std::uint8_t type;
};

constexpr StatusSeed kStatus[] = {
    {14 * kDay + 3600, 0, 3, 18},        // reset
    {14 * kDay + 3590, 410, 1, 2},       // unit: battery
    {13 * kDay + 7200, 819, 2, 1},       // gas: zero ADC
    {13 * kDay + 7100, 5476, 5, 1},      // gas: span
    {12 * kDay + 3 * kHour + 611, 112, 0, 1},
    {9 * kDay + 7 * kHour + 1200, 168, 3, 1},
    {8 * kDay + 100, 3, 7, 17},          // error E07
    {7 * kDay + 5000, 215, 8, 1},
    {6 * kDay + 2 * kHour + 95, 104, 4, 1},
    {5 * kDay + 100, 250, 6, 1},
    {5 * kDay + 90, 0, 2, 19},           // shutdown
    {5 * kDay + 10, 0, 1, 18},           // reset
    {4 * kDay + 5 * kHour + 2400, 255, 0, 1},
    {3 * kDay + 11 * kHour, 398, 4, 2},
    {2 * kDay + 1 * kHour + 17, 131, 0, 1},
    {1 * kDay + 9 * kHour + 3210, 32767, 0, 1},
    {20 * kHour, -3, 7, 1},
    {5 * kHour + 842, 101, 0, 1},
    {2 * kHour, 12, 12, 17},             // error E12
    {13 * kDay + 50, 77, 1, 1},          // gas record of another kind
    {11 * kDay + 10, 42, 12, 1},         // likewise
    {10 * kDay + 5, 5, 123, 2},          // unit U123
    {6 * kDay + 7, 10, 9, 5},            // a record type without a name
    {1 * kDay + 15, -1, 4, 17},          // error E04
};

}  // namespace

SimState MakeDefaultSimState(const SimOptions& options)
{
    SimState s;
    // An ON/OFF model has no life countdown; its counter still runs down from
    // near the top of the range so that stamps stay below its bound.
    const std::uint32_t life = options.onOffModel ? 0x7F000000u : 55000000u;

    s.info.ModelCode = options.modelCode;
    s.info.HardwareVersion = 101;
    s.info.FirmwareVersion = 23;
    s.info.Unused3 = 0;
    s.info.LifeCounter = life;
    std::memcpy(s.info.SerialNumber, kSerial, 10);

    PageImage image = DefaultPageImage();
    SettingsPage& set = image.Settings;
    set.Options = 1;
    std::memcpy(set.UserId, "TECH01", 6);
    set.SelfTestInterval = 20;
    set.ModelFlags = std::uint8_t((options.onOffModel ? kModelFlagOnOff : 0) |
                                  (options.hibernation ? kModelFlagHibernation : 0));
    std::memcpy(set.SerialNumber, kSerial, 10);
    set.HardwareVersion = s.info.HardwareVersion;
    set.LifeRemaining = life;
    set.AlarmTime = 1192;
    set.LastTestStamp = life + 3 * kHour + 55;
    set.TotalAlarmTime = 8841;
    set.AlarmCount = 7;
    set.SecondaryCount = 2;
    set.TotalAlarmCount = 31;
    set.FirmwareVersion = s.info.FirmwareVersion;
    std::memset(set.LogoText, 0, sizeof set.LogoText);
    std::memcpy(set.LogoText, "HALVEX QOR", 10);

    SensorPage& sen = image.Sensor;
    sen.HighAlarm = 150;
    sen.LowAlarm = 100;
    sen.CalInterval = 180 * kDay;
    sen.BumpInterval = 30;
    sen.SpanGas = 250;
    sen.SensorCode = 1;
    sen.ZeroCount = 822;
    sen.SpanCount = 5431;
    sen.LastCalStamp = life + 13 * kDay + 7000;
    sen.LastBumpStamp = life + 2 * kDay + 4000;

    s.settingsWire = EncodeSettingsPage(set);
    s.sensorWire = EncodeSensorPage(sen);

    s.eventLog = QByteArray(kSimEventLogSize, char(0xFF));
    {
        auto* log = reinterpret_cast<std::uint8_t*>(s.eventLog.data());
        int slot = 0;
        for (const EventSeed& e : kEvents) {
            std::uint8_t* r = log + (slot / 10) * 128 + (slot % 10) * 12;
            SimPut32(r, life + e.ageSeconds);
            SimPut32(r + 4, e.duration);
            SimPut16(r + 8, std::uint16_t(e.reading));
            r[10] = e.alarms;
            r[11] = e.yesNo;
            ++slot;
        }
    }
    s.statusLog = QByteArray(kSimStatusLogSize, char(0xFF));
    {
        auto* log = reinterpret_cast<std::uint8_t*>(s.statusLog.data());
        int slot = 0;
        for (const StatusSeed& e : kStatus) {
            std::uint8_t* r = log + slot * 8;
            SimPut32(r, life + e.ageSeconds);
            SimPut16(r + 4, std::uint16_t(e.value));
            r[6] = e.detail;
            r[7] = e.type;
            ++slot;
        }
        // A slot with stamp 0 holds no record, whatever else it holds.
        std::memset(log + slot * 8, 0, 8);
        log[slot * 8 + 7] = 18;
    }

    // The EEPROM image: both pages, both logs, the rest erased.
    s.eeprom.fill(0xFF);
    std::memcpy(s.eeprom.data(), s.settingsWire.data(), 128);
    std::memcpy(s.eeprom.data() + 128, s.sensorWire.data(), 128);
    std::memcpy(s.eeprom.data() + 256, s.eventLog.constData(), kSimEventLogSize);
    std::memcpy(s.eeprom.data() + 256 + kSimEventLogSize, s.statusLog.constData(), kSimStatusLogSize);

    s.logo = QByteArray(reinterpret_cast<const char*>(set.LogoText), 16);

    s.channels[0] = SensorValue{0, 6, 0x01, 0};        // 0.0 ppm, one decimal
    s.channels[1] = SensorValue{215, 243, 0x01, 0};    // 21.5 degrees
    s.channels[2] = SensorValue{405, 412, 0x02, 0};    // 4.05 V
    return s;
}
