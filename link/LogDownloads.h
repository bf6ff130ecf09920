#pragma once
// Downloads of the detector's logs and of its EEPROM image, shared by the
// window and the command line. Each runs inside one connection (after
// Connect, before Disconnect), stops at its first nonzero result and reports
// its progress through the operation's context. Files are written by the
// callers once the link is closed again, so a file that cannot be written
// never keeps the detector from its sign-off.
#include <cstdint>
#include <functional>

#include <QByteArray>

#include "GlobalUtils.h"
#include "OperationContext.h"
#include "SGDComms.h"
#include "Sequences.h"

enum class LogKind { Event, Status };

// Selection command and bytes requested of each log: three blocks of the
// event log, seven of the status log.
std::uint8_t LogSelectCommand(LogKind kind);
std::int32_t LogRequestBytes(LogKind kind);

// What a log download reads: the identity, both pages and the log itself.
struct LogDownload {
    DeviceInfo info{};
    SettingsPage settings{};
    SensorPage sensor{};
    LogImage image{};
};

// Identifies the detector (IdentifyDevice, shown on display), reads the
// settings page and the sensor page once each, then the log. out is written
// only when every step succeeded. Progress: steps done of four. A cancel
// ends it after the step in flight with LR::Cancelled.
LinkResult DownloadLog(TComSGD& link, OperationContext& ctx, LogKind kind, LogDownload& out,
                       const IdentityDisplay& display = {});

// The EEPROM image as read so far, and the block that failed (-1 when none did).
struct EepromRead {
    QByteArray image;
    int failedBlock = -1;
};

// Selects the EEPROM image and reads its 16 blocks, each up to three tries.
// On a block's third failure the read stops there with that result and
// failedBlock names the block. Progress: blocks read of 16. A cancel ends
// it after the block in flight with LR::Cancelled.
LinkResult ReadEeprom(TComSGD& link, OperationContext& ctx, EepromRead& out);
