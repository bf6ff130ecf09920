/*
 * Turns the stored event log image into the text of a CSV file. ParseEventLog reads the slots,
 * SelectEventRecords drops the unusable ones and orders the rest, and EventLogCsv sets the header
 * lines before one EventLogRow per record. EventLogCsv writes the records as given, without
 * filtering or sorting.
 */
#include "EventLog.h"

#include "DeviceUtils.h"
#include "MessageTable.h"

std::vector<EventRecord> ParseEventLog(const LogImage& image)
{
    std::vector<EventRecord> records;
    records.reserve(kEventLogSlots);
    for (int slot = 0; slot < kEventLogSlots; ++slot) {
        // Slot 13 is the fourth of the second block: 128 + 3 * 12 = 164. The last slot ends at
        // byte 375, inside the 384 of the log.
        const std::uint8_t* r = image.Data + (slot / 10) * 128 + (slot % 10) * 12;
        EventRecord e;
        e.Stamp = ReadBig32(r);
        e.Duration = ReadBig32(r + 4);
        e.Reading = ReadBig16(r + 8);
        e.Alarms = r[10];
        e.Acknowledged = r[11];
        records.push_back(e);
    }
    return records;
}

std::vector<EventRecord> SelectEventRecords(const LogImage& image, std::uint32_t stampLimit)
{
    return SelectOldestFirst(ParseEventLog(image), [stampLimit](const EventRecord& e) {
        return ValidLogStamp(e.Stamp, stampLimit) && e.Duration != 0;
    });
}

QByteArray EventLogRow(const EventRecord& e, std::uint32_t lifeCounter, const QDateTime& now)
{
    QByteArray row = CsvDateTime(StampTime(e.Stamp, lifeCounter, now)) + ',';
    row += e.Acknowledged ? "YES," : "NO,";
    // A duration of 2^31 s or more reads as negative and prints 0:00:00.
    row += FormatDuration(static_cast<std::int32_t>(e.Duration)).toLatin1() + ',';
    if (e.Reading == kReadingOverRange) {
        row += "O.L.,";
    } else {
        // Tenths with one decimal, written with a full stop whatever the
        // locale says.
        const int tenths = e.Reading;
        // The sign is written apart because -5 / 10 is 0 and would lose it: -5 gives -0.5. As an
        // int even -32768 can be negated.
        const int magnitude = tenths < 0 ? -tenths : tenths;
        if (tenths < 0)
            row += '-';
        row += QByteArray::number(magnitude / 10) + '.' + QByteArray::number(magnitude % 10) + ',';
    }
    // Both bits may be set, which gives "LOW HIGH " with its trailing space; neither leaves the
    // last field empty.
    if (e.Alarms & 0x04)
        row += "LOW ";
    if (e.Alarms & 0x08)
        row += "HIGH ";
    return row;
}

QByteArray EventLogCsv(const std::vector<EventRecord>& records, const DeviceInfo& info, const SettingsPage& page,
                       bool factoryMode, const QDateTime& now, const TextEncoder& encode)
{
    auto k = [&encode](int n) { return encode(MessageText(n)); };
    std::vector<QByteArray> lines{CsvRuleLine()};
    for (QByteArray& line : CsvIdentityLines(page, 322, encode))
        lines.push_back(std::move(line));
    if (factoryMode) {
        for (QByteArray& line : CsvTotalAlarmLines(page, encode))
            lines.push_back(std::move(line));
    }
    lines.push_back(k(312) + ',' + QByteArray::number(page.SecondaryCount));
    lines.push_back(CsvRuleLine());
    // The titles follow the field order of EventLogRow; change both together.
    lines.push_back(k(47) + ',' + k(10) + ',' + k(48) + ',' + k(49) + ',' + k(313) + ',' + k(11));
    for (const EventRecord& e : records)
        lines.push_back(EventLogRow(e, info.LifeCounter, now));
    return JoinCsvLines(lines);
}
