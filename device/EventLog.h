#pragma once
// The detector's event log: 30 slots of 12 bytes, ten in each of the three
// 128-byte blocks (bytes 120 to 127 of a block are not used), turned into the
// rows of the event log file.
#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QDateTime>

#include "LogCsv.h"

constexpr int kEventLogBytes = 384;
constexpr int kEventLogSlots = 30;

// One slot as stored (big-endian on the link), in host order.
struct EventRecord {
    std::uint32_t Stamp = 0;     // LifeCounter at the event
    std::uint32_t Duration = 0;  // seconds
    std::int16_t Reading = 0;    // tenths of the sensor's unit; 32767 over range
    std::uint8_t Alarms = 0;     // 0x04 low alarm, 0x08 high alarm
    std::uint8_t Acknowledged = 0;  // nonzero "YES", zero "NO"
};

constexpr std::int16_t kReadingOverRange = 32767;

// Every slot, in slot order.
std::vector<EventRecord> ParseEventLog(const LogImage& image);

// The slots whose stamp is nonzero and below stampLimit and whose duration is
// nonzero, oldest (largest stamp) first.
std::vector<EventRecord> SelectEventRecords(const LogImage& image, std::uint32_t stampLimit);

// One row: date, time, YES/NO, duration, reading ("O.L." over range, else
// the tenths with one decimal and a full stop), alarms ("LOW ", "HIGH ").
QByteArray EventLogRow(const EventRecord& record, std::uint32_t lifeCounter, const QDateTime& now);

// The whole file: header (total alarm count and time only in factory mode)
// and one row per record, every line ended by CR LF.
QByteArray EventLogCsv(const std::vector<EventRecord>& records, const DeviceInfo& info, const SettingsPage& page,
                       bool factoryMode, const QDateTime& now, const TextEncoder& encode = EncodeWindows1252Lossy);
