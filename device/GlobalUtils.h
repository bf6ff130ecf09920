#pragma once
// Records of the detector (identity block, configuration pages, channel values,
// logs), their wire codecs and defaults, the frame check and the firmware CRC.
#include <array>
#include <cstddef>
#include <cstdint>

#include "LinkResult.h"

#pragma pack(push, 1)

// Identity block: the 18 bytes of the 0xA0 reply as they stand (little-endian).
struct DeviceInfo {
    std::uint8_t ModelCode;
    std::uint8_t HardwareVersion;
    std::uint8_t FirmwareVersion;
    std::uint8_t Unused3;
    std::uint32_t LifeCounter;
    char SerialNumber[10];
};

// Settings page (command 0x5F), in-memory form (little-endian). The wire form
// has the same offsets with the multi-byte fields big-endian.
struct SettingsPage {
    std::uint8_t Options;           // 0
    char UserId[6];                 // 1
    std::uint8_t SelfTestInterval;  // 7
    std::uint8_t Reserved8[8];      // 8
    std::uint16_t Reserved16;       // 16 BE
    std::uint16_t Reserved18;       // 18 BE
    std::uint8_t ModelFlags;        // 20
    char SerialNumber[10];          // 21
    std::uint8_t HardwareVersion;   // 31
    std::uint8_t Reserved32[8];     // 32
    std::uint32_t LifeRemaining;    // 40 BE
    std::uint32_t AlarmTime;        // 44 BE
    std::uint32_t LastTestStamp;    // 48 BE
    std::uint32_t TotalAlarmTime;   // 52 BE
    std::uint16_t AlarmCount;       // 56 BE
    std::uint16_t SecondaryCount;   // 58 BE
    std::uint16_t TotalAlarmCount;  // 60 BE
    std::uint16_t Reserved62;       // 62 BE
    std::uint8_t FirmwareVersion;   // 64
    std::uint8_t Reserved65[2];     // 65
    char LogoText[16];              // 67
    std::uint8_t Reserved83[45];    // 83
};

// Sensor page (command 0x50), in-memory form.
struct SensorPage {
    std::uint16_t HighAlarm;        // 0 BE
    std::uint16_t LowAlarm;         // 2 BE
    std::uint32_t CalInterval;      // 4 BE
    std::uint16_t BumpInterval;     // 8 BE
    std::uint8_t Reserved10[10];    // 10
    std::int16_t SpanGas;           // 20 BE
    std::int16_t Base;              // 22 BE
    std::int16_t MaxReading;        // 24 BE
    std::int16_t DeadZone;          // 26 BE
    std::uint8_t SensorCode;        // 28
    std::uint8_t Table1[12];        // 29
    std::uint8_t Table2[12];        // 41
    std::uint8_t Reserved53[7];     // 53
    std::uint16_t ZeroCount;        // 60 BE
    std::uint16_t SpanCount;        // 62 BE
    std::uint16_t MinSpanCount;     // 64 BE
    std::uint16_t Reserved66;       // 66 BE
    std::uint32_t LastCalStamp;     // 68 BE
    std::uint32_t Reserved72;       // 72 BE
    std::uint32_t LastBumpStamp;    // 76 BE
    std::uint32_t Reserved80;       // 80 BE
    std::uint32_t Reserved84;       // 84 BE
    std::uint16_t Reserved88;       // 88 BE
    std::uint16_t Reserved90;       // 90 BE
    std::uint8_t Tau;               // 92
    std::uint8_t Reserved93[35];    // 93
};

// Settings page followed by sensor page, both in-memory form: the window's page
// image, the built-in defaults and the 256-byte configuration file.
struct PageImage {
    SettingsPage Settings;
    SensorPage Sensor;
};

// Reply bytes 1-6 of a channel read (0x20 + channel), little-endian.
struct SensorValue {
    std::int16_t Value;   // 10^-d units, d = Status bits 0-1; 0x7FFF over the limit
    std::uint16_t Peak;
    std::uint8_t Status;  // bits: 0-1 decimals, 2 self test fail, 3 cal fail, 4 bump fail,
                          // 5 cal due, 6 bump due, 7 calibration in progress
    std::uint8_t Alarms;  // bits: 0 TWA, 1 STEL, 2 LOW, 3 HIGH, 4 MULTI
};

#pragma pack(pop)

// A downloaded log: Length bytes received so far, block k at Data[128 k].
struct LogImage {
    std::int32_t Length = 0;
    std::uint8_t Data[1024] = {};
};

static_assert(sizeof(DeviceInfo) == 18);
static_assert(offsetof(DeviceInfo, LifeCounter) == 4);
static_assert(offsetof(DeviceInfo, SerialNumber) == 8);
static_assert(sizeof(SettingsPage) == 128);
static_assert(offsetof(SettingsPage, SelfTestInterval) == 7);
static_assert(offsetof(SettingsPage, ModelFlags) == 20);
static_assert(offsetof(SettingsPage, SerialNumber) == 21);
static_assert(offsetof(SettingsPage, HardwareVersion) == 31);
static_assert(offsetof(SettingsPage, LifeRemaining) == 40);
static_assert(offsetof(SettingsPage, AlarmCount) == 56);
static_assert(offsetof(SettingsPage, FirmwareVersion) == 64);
static_assert(offsetof(SettingsPage, LogoText) == 67);
static_assert(sizeof(SensorPage) == 128);
static_assert(offsetof(SensorPage, SpanGas) == 20);
static_assert(offsetof(SensorPage, SensorCode) == 28);
static_assert(offsetof(SensorPage, Table2) == 41);
static_assert(offsetof(SensorPage, ZeroCount) == 60);
static_assert(offsetof(SensorPage, LastCalStamp) == 68);
static_assert(offsetof(SensorPage, LastBumpStamp) == 76);
static_assert(offsetof(SensorPage, Tau) == 92);
static_assert(sizeof(PageImage) == 256);
static_assert(sizeof(SensorValue) == 6);

using WirePage = std::array<std::uint8_t, 128>;

constexpr std::uint8_t kExpectedModel = 1;
constexpr std::uint8_t kModelFlagOnOff = 0x40;
constexpr std::uint8_t kModelFlagHibernation = 0x80;
constexpr std::uint32_t kStampLimitCountdown = 64368000u;
constexpr std::uint32_t kStampLimitOnOff = 0x7FFFFFF1u;

// Check byte over the first count bytes of a frame.
std::uint8_t FrameCheck(const std::uint8_t* bytes, int count);

// 0 when the model codes are equal, 146 otherwise.
LinkResult CheckModel(std::uint8_t modelCode, std::uint8_t expected);

// Stamps below (log readers) or up to (settings view) this bound are meaningful.
std::uint32_t StampLimit(std::uint8_t modelFlags);

// Page decoders take a 131-byte block reply (data at reply bytes 2..129).
SettingsPage DecodeSettingsPage(const std::uint8_t* blockReply);
SensorPage DecodeSensorPage(const std::uint8_t* blockReply);
// Conversions between the 128 wire bytes and the in-memory record.
SettingsPage SettingsPageFromWire(const WirePage& wire);
SensorPage SensorPageFromWire(const WirePage& wire);
WirePage EncodeSettingsPage(const SettingsPage& page);
WirePage EncodeSensorPage(const SensorPage& page);

PageImage DefaultPageImage();

// CRC-16/XMODEM (polynomial 0x1021, initial 0, no final XOR).
std::uint16_t Crc16Update(std::uint16_t crc, std::uint8_t byte);
std::uint16_t Crc16Xmodem(const std::uint8_t* data, std::size_t count);

// Settings file, sensor types, languages and folders.
#include "Settings.h"
