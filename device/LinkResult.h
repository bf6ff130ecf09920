#pragma once
#include <cstdint>
#include <QString>

// The one-byte result of every link and device operation; 0 is success.
using LinkResult = std::uint8_t;

namespace LR {
enum : LinkResult {
    Success = 0,
    // firmware image and upgrade steps of the main window
    FirmwareFileUnreadable = 128,
    FirmwareFileSize = 129,
    FirmwareCrc = 130,
    FirmwareFormat = 131,
    FirmwareDowngradeDeclined = 132,
    FirmwareTooOld = 133,
    FirmwareCancelled = 134,
    // Any operation stopped by its Cancel, Stop, the close request or Ctrl-C;
    // the window reports it as the firmware transfer's cancel.
    Cancelled = FirmwareCancelled,
    FirmwareEndFailed = 135,
    WrongModel = 146,       // the detector is of another model
    WrongConfigFile = 147,  // the configuration file does not belong to this detector
    NoWakeUp = 160,         // the detector did not acknowledge the wake-up
    PortError = 161,        // the serial port signalled an error during a write or read
    NoResponse = 162,       // reply incomplete at the time-out, or status 0x00 / 0xE2
    Nak = 176,              // status reply 0xEB
    Error = 177,            // other status, wrong echo, no echo rule, refused request
    CheckError = 178,       // check byte error in the reply
    TurnOffFailed = 193,
    CalibrationFailed = 194,
    HibernateFailed = 195,
    VerifyFailed = 196,     // a page written does not read back as written
    BackupFailed = 197,     // the detector could not be read before a write; nothing was written
    WindowsVersion = 253,   // system version not supported by the bridge search
    NoBridge = 255,         // no bridge, or no bridge yields a port number
};
}

// A short English sentence for a result, for the command line and diagnostics.
// The window reports results through the language file instead.
QString LinkResultMeaning(LinkResult r);
