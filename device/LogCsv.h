#pragma once
// What the event log, status log and EEPROM dump files share: the choice of
// valid records and their order, the time of a stamp, the header lines taken
// from the configuration page, texts of the detector as CSV fields, and the
// names proposed for the files. Pure functions: the window and lumaro-cli
// build the same bytes from the same download.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "GlobalUtils.h"
#include "ProfileFile.h"

// Turns a text of the program (a MessageTable text, a fixed literal) into the
// 8-bit bytes of the file: the window and lumaro-cli pass the code page of the
// loaded language.
using TextEncoder = std::function<QByteArray(const QString&)>;

// Big-endian numbers of the logs as stored.
inline std::uint32_t ReadBig32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
inline std::int16_t ReadBig16(const std::uint8_t* p)
{
    return static_cast<std::int16_t>((p[0] << 8) | p[1]);
}

// A text field of the detector: its bytes up to the first zero byte, at most
// maxLength bytes, as they stand (the detector writes the same 8-bit code
// page as the program's files).
QByteArray DetectorText(const char* bytes, int maxLength);

// One CSV field from bytes that did not come from the program: enclosed in
// double quotes, with its quotes doubled, when it holds a comma, a double
// quote, a carriage return or a line feed; otherwise unchanged.
QByteArray CsvField(const QByteArray& bytes);

// Orders records by stamp, largest (oldest) first, with the exchange order of
// a plain selection sort: for each i, every later j whose stamp is larger is
// swapped into place i. Records with equal stamps end as that procedure
// leaves them.
template <typename Record>
void OrderOldestFirst(std::vector<Record>& records)
{
    for (std::size_t i = 0; i + 1 < records.size(); ++i)
        for (std::size_t j = i + 1; j < records.size(); ++j)
            if (records[i].Stamp < records[j].Stamp)
                std::swap(records[i], records[j]);
}

// The records that keep accepts, oldest first.
template <typename Record, typename Keep>
std::vector<Record> SelectOldestFirst(std::vector<Record> records, Keep keep)
{
    std::erase_if(records, [&keep](const Record& r) { return !keep(r); });
    OrderOldestFirst(records);
    return records;
}

// A stamp is a record's when it is nonzero and below the model's StampLimit.
bool ValidLogStamp(std::uint32_t stamp, std::uint32_t stampLimit);

// The local time of a stamp: now less (stamp - lifeCounter) seconds, the
// difference taken modulo 2^32 as a non-negative count.
QDateTime StampTime(std::uint32_t stamp, std::uint32_t lifeCounter, const QDateTime& now);

// "yyyy-mm-dd,hh:nn:ss" (24-hour clock).
QByteArray CsvDateTime(const QDateTime& when);

// The line of 71 asterisks that frames the header of a log file.
QByteArray CsvRuleLine();

// Header lines 2 to 9 of both log files: product, contents (the text of the
// given MessageTable number), serial number, firmware version, user ID,
// life remaining (", ---" for an ON/OFF model), alarm count and alarm time.
std::vector<QByteArray> CsvIdentityLines(const SettingsPage& page, int contentsText, const TextEncoder& encode);

// The two header lines of the detector's lifetime alarm totals: the total
// alarm count and the total alarm time.
std::vector<QByteArray> CsvTotalAlarmLines(const SettingsPage& page, const TextEncoder& encode);

// "<serial>_<INFIX>_YYMMDDHHNNSS.CSV": the serial number of the identity block
// with every character but ASCII letters, digits, "-" and "_" left out, so
// that no text of the detector can name a folder or a device.
QString ProposedLogFileName(const DeviceInfo& info, const QString& infix, const QDateTime& now);
// "EEPROM_YYMMDDHHNNSS.CSV"
QString ProposedEepromFileName(const QDateTime& now);

// Lines joined, each followed by CR LF.
QByteArray JoinCsvLines(const std::vector<QByteArray>& lines);

// The EEPROM dump file: for each whole 128-byte block k of image, the decimal
// start address 128 k, a comma, then every byte in decimal followed by a
// comma, then CR LF.
constexpr int kEepromBlocks = 16;
QByteArray EepromDumpCsv(const QByteArray& image);
