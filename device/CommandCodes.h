#pragma once
// The detector's command bytes, the parameters they take and the marks of its
// replies: one table that the link and the simulated detector both speak.
#include <cstdint>

namespace Cmd {

enum : std::uint8_t {
    BeginFirmwareUpgrade = 0x10,
    EndFirmwareUpgrade = 0x11,

    // Power modes; the tool itself uses TurnOff and Hibernate.
    PowerMode14 = 0x14,
    TurnOff = 0x1A,
    PowerMode1B = 0x1B,
    PowerMode1C = 0x1C,
    Hibernate = 0x1D,

    // 0x20 + c reads the value of channel c (0 to 15).
    ChannelValue = 0x20,

    TestOutput = 0x30,  // parameter: one of Output

    // Calibration steps.
    CalibrateZero = 0x40,
    CalibrateSpan = 0x41,
    CalibrateFull = 0x42,  // zero, then span
    CalibrateAbort = 0x43,

    SelectSensorPage = 0x50,
    SelectSettingsPage = 0x5F,
    ResetLogs = 0x60,  // parameter: ResetAllLogs
    SelectEventLog = 0x61,
    SelectStatusLog = 0x62,
    LogoFollows = 0x72,  // the next frame is the raw 16-byte logo text

    ReadBlock = 0x80,      // parameter: block number of the selected area
    AnnounceWrite = 0x90,  // parameter: number of bytes in the data frame
    WriteData = 0x91,      // parameter: 0 for a page, the block number for firmware

    ReadDeviceInfo = 0xA0,
    StoreLogo = 0xA1,
    SelectEeprom = 0xB0,

    Probe = 0xE2,  // sent raw: the byte and its check byte, also the wake frame
    SignOff = 0xE3,
};

constexpr int ChannelCount = 16;
constexpr std::uint8_t ResetAllLogs = 1;

constexpr bool IsPowerMode(std::uint8_t c)
{
    return c == PowerMode14 || (c >= TurnOff && c <= Hibernate);
}

// Data commands whose reply starts with the command byte itself.
constexpr bool EchoesItself(std::uint8_t c)
{
    return (c >= 0x17 && c <= 0x19) || (c >= ChannelValue && c < ChannelValue + ChannelCount) || c == 0x68 ||
           c == ReadDeviceInfo;
}

}  // namespace Cmd

// Output codes of TestOutput.
namespace Output {
enum : std::uint8_t {
    Beeper = 0x10,
    Vibrator = 0x20,
    RightLed = 0x31,
    LeftLed = 0x32,
};
}

// Marks of the detector's replies.
namespace Reply {
enum : std::uint8_t {
    Ack = 0xEA,
    Nak = 0xEB,
    // Status codes that mean the detector gave no answer.
    NoAnswer = 0x00,
    ProbeEcho = 0xE2,
    // The check byte of a known variant of the acknowledgement (EA EC).
    AckVariantCheck = 0xEC,
    // Echo byte of a block reply (command ReadBlock).
    BlockEcho = 0x81,
};

// Reply lengths, check byte included.
constexpr int StatusLength = 2;
constexpr int BlockLength = 131;       // echo, block number, 128 data bytes, check
constexpr int DeviceInfoLength = 20;   // echo, 18 identity bytes, check
constexpr int ChannelValueLength = 8;  // echo, 6 value bytes, check
constexpr int BlockSize = 128;
constexpr int BlockDataOffset = 2;
constexpr int BlockNumberOffset = 1;
}  // namespace Reply
