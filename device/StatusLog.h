#pragma once
// The detector's status log: 112 slots of 8 bytes, sixteen in each of the
// seven 128-byte blocks, turned into the rows of the status log file.
#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QDateTime>

#include "LogCsv.h"

constexpr int kStatusLogBytes = 896;
constexpr int kStatusLogSlots = 112;

// Record types the file names; others are written with their number.
enum StatusRecordType : std::uint8_t {
    kStatusGas = 1,
    kStatusUnit = 2,
    kStatusError = 17,
    kStatusReset = 18,
    kStatusShutdown = 19,
};

// One slot as stored (big-endian on the link), in host order.
struct StatusRecord {
    std::uint32_t Stamp = 0;  // LifeCounter when the record was made
    std::int16_t Value = 0;
    std::uint8_t Detail = 0;  // kind of gas record, or a code printed with the record
    std::uint8_t Type = 0;
};

// Every slot, in slot order.
std::vector<StatusRecord> ParseStatusLog(const LogImage& image);

// The slots whose stamp is nonzero and below stampLimit, oldest first.
std::vector<StatusRecord> SelectStatusRecords(const LogImage& image, std::uint32_t stampLimit);

// The part of a row after date, time and stamp: kind, detail and value.
// Detail codes of unit, error, reset and shutdown records are written whole,
// with at least two digits (7 gives 07, 123 gives 123).
QByteArray StatusLogBody(const StatusRecord& record, const TextEncoder& encode);
QByteArray StatusLogRow(const StatusRecord& record, std::uint32_t lifeCounter, const QDateTime& now,
                        const TextEncoder& encode);

// The whole file: header (total alarm count and time always) and one row per
// record, every line ended by CR LF.
QByteArray StatusLogCsv(const std::vector<StatusRecord>& records, const DeviceInfo& info, const SettingsPage& page,
                        const QDateTime& now, const TextEncoder& encode = EncodeWindows1252Lossy);
