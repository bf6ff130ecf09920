/*
 * Compares two snapshots record by record and returns a row for each field or run of unnamed bytes
 * that differs. DiffSnapshots hands AddRows the raw bytes of a record that both sides hold, a
 * scope mask and the field texts of each side. The bytes decide whether a row appears, and the
 * texts only word it. Stamps on the pages are worded with each side's own SnapshotClock and time,
 * so the two sides never share a clock.
 */
#include "SnapshotDiff.h"

#include <array>
#include <cstring>

#include "ConfigFile.h"
#include "RecordFields.h"

namespace {

// The bytes of one record in the comparison, and which of them are in scope.
struct RecordBytes {
    // Borrowed pointers, each to at least size entries, used only during the AddRows call.
    const unsigned char* before;
    const unsigned char* after;
    const bool* inScope;  // size bytes
    int size;
};

QString HexBytes(const unsigned char* bytes, int count)
{
    QString out;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += QLatin1Char(' ');
        // Two digits for each byte, zero padded: 10 becomes "0A".
        out += QStringLiteral("%1").arg(int(bytes[i]), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString ByteRangeName(int first, int last)
{
    return first == last ? QStringLiteral("byte %1").arg(first) : QStringLiteral("bytes %1-%2").arg(first).arg(last);
}

// The named fields that lie wholly in scope and differ, then the runs of
// bytes in scope that no field names and that differ.
void AddRows(std::vector<SnapshotDiffRow>& rows, const QString& record, const RecordBytes& bytes,
             const RecordFieldTexts& before, const RecordFieldTexts& after)
{
    // Marks the bytes that a field has accounted for, so that the second pass does not list them
    // again.
    std::vector<bool> named(std::size_t(bytes.size), false);
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
        const RecordFieldText& b = before[i];
        const RecordFieldText& a = after[i];
        // A field partly out of scope gets no row and stays unmarked, which leaves its bytes in
        // scope to the second pass. If a field covers bytes 8 to 11, only 8 and 9 are in scope and
        // byte 7 is named, a change there shows as "bytes 8-9".
        bool inScope = true;
        for (int k = b.offset; k < b.offset + b.width; ++k)
            inScope = inScope && bytes.inScope[k];
        if (!inScope)
            continue;
        // Marked before the comparison, so that equal fields stay out of the second pass too.
        for (int k = b.offset; k < b.offset + b.width; ++k)
            named[std::size_t(k)] = true;
        // Compares stored bytes, not texts: a stamp may be worded differently under another clock
        // or time, but without a changed byte it gives no row.
        if (std::memcmp(bytes.before + b.offset, bytes.after + b.offset, std::size_t(b.width)) == 0)
            continue;
        SnapshotDiffRow row{record, b.name, {}, b.shown(), a.shown()};
        if (b.unit == a.unit) {
            row.unit = b.unit;
            row.before = b.value;
            row.after = a.value;
        }
        rows.push_back(row);
    }
    for (int start = 0; start < bytes.size;) {
        if (named[std::size_t(start)] || !bytes.inScope[start]) {
            ++start;
            continue;
        }
        // The run grows up to the next named or out-of-scope byte and is shown whole. If bytes 16
        // to 19 are unnamed and only 17 changed, the row is "bytes 16-19" with all four values.
        int end = start;
        while (end + 1 < bytes.size && !named[std::size_t(end + 1)] && bytes.inScope[end + 1])
            ++end;
        const int count = end - start + 1;
        if (std::memcmp(bytes.before + start, bytes.after + start, std::size_t(count)) != 0)
            rows.push_back({record, ByteRangeName(start, end), {}, HexBytes(bytes.before + start, count),
                            HexBytes(bytes.after + start, count)});
        start = end + 1;
    }
}

}  // namespace

std::optional<PageImage> SnapshotPages(const HistorySnapshot& snapshot)
{
    const auto settings = snapshot.settingsPage();
    const auto sensor = snapshot.sensorPage();
    if (!settings || !sensor)
        return std::nullopt;
    return PageImage{*settings, *sensor};
}

std::uint32_t SnapshotClock(const HistorySnapshot& snapshot)
{
    if (const auto info = snapshot.deviceInfo())
        return info->LifeCounter;
    if (const auto settings = snapshot.settingsPage())
        return settings->LifeRemaining;
    // With neither part present the clock is 0.
    return 0;
}

std::vector<SnapshotDiffRow> DiffSnapshots(const SnapshotAt& before, const SnapshotAt& after, SnapshotDiffScope scope)
{
    std::vector<SnapshotDiffRow> rows;
    // Also serves as the mask for DeviceInfo, which therefore must not be larger than
    // kConfigFileSize.
    static const std::array<bool, kConfigFileSize> everything = [] {
        std::array<bool, kConfigFileSize> all{};
        all.fill(true);
        return all;
    }();
    // The mask covers the settings page followed by the sensor page, so the sensor page's flags
    // begin at sizeof(SettingsPage).
    const std::array<bool, kConfigFileSize>& mask = scope == SnapshotDiffScope::Restored ? RestoredBytes() : everything;

    const auto infoBefore = before.snapshot.deviceInfo();
    const auto infoAfter = after.snapshot.deviceInfo();
    if (scope == SnapshotDiffScope::Everything && infoBefore && infoAfter) {
        AddRows(rows, QStringLiteral("DeviceInfo"),
                {reinterpret_cast<const unsigned char*>(&*infoBefore), reinterpret_cast<const unsigned char*>(&*infoAfter),
                 everything.data(), int(sizeof(DeviceInfo))},
                DeviceInfoFieldTexts(*infoBefore), DeviceInfoFieldTexts(*infoAfter));
    }

    // The pages are shown as a pair (the sensor type names the units), so a
    // page is compared when both snapshots hold it, with the defaults
    // standing in for a page one of them lacks.
    const auto pagesOf = [](const HistorySnapshot& s) {
        PageImage pages = DefaultPageImage();
        if (const auto settings = s.settingsPage())
            pages.Settings = *settings;
        if (const auto sensor = s.sensorPage())
            pages.Sensor = *sensor;
        return pages;
    };
    const PageImage b = pagesOf(before.snapshot);
    const PageImage a = pagesOf(after.snapshot);
    const std::uint32_t clockBefore = SnapshotClock(before.snapshot);
    const std::uint32_t clockAfter = SnapshotClock(after.snapshot);
    if (before.snapshot.settingsPage() && after.snapshot.settingsPage()) {
        AddRows(rows, QStringLiteral("SettingsPage"),
                {reinterpret_cast<const unsigned char*>(&b.Settings), reinterpret_cast<const unsigned char*>(&a.Settings),
                 mask.data(), int(sizeof(SettingsPage))},
                SettingsPageFieldTexts(b, clockBefore, before.time), SettingsPageFieldTexts(a, clockAfter, after.time));
    }
    if (before.snapshot.sensorPage() && after.snapshot.sensorPage()) {
        AddRows(rows, QStringLiteral("SensorPage"),
                {reinterpret_cast<const unsigned char*>(&b.Sensor), reinterpret_cast<const unsigned char*>(&a.Sensor),
                 mask.data() + sizeof(SettingsPage), int(sizeof(SensorPage))},
                SensorPageFieldTexts(b, clockBefore, before.time), SensorPageFieldTexts(a, clockAfter, after.time));
    }
    return rows;
}
