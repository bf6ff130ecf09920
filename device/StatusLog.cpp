/*
 * Decodes the detector's status log and writes it as CSV text. ParseStatusLog unpacks the slots,
 * SelectStatusRecords keeps those with a valid stamp in time order, and StatusLogCsv puts a
 * StatusLogRow for each record under a header. StatusLogCsv neither filters nor sorts, so it
 * expects records that are already selected.
 */
#include "StatusLog.h"

#include "DeviceUtils.h"
#include "MessageTable.h"

std::vector<StatusRecord> ParseStatusLog(const LogImage& image)
{
    std::vector<StatusRecord> records;
    records.reserve(kStatusLogSlots);
    for (int slot = 0; slot < kStatusLogSlots; ++slot) {
        // Bytes 0 to 3 of a slot are the stamp, 4 and 5 the value, 6 the detail and 7 the type;
        // slot 3 starts at byte 24. The loop reads 896 bytes in all, so image.Data must hold that
        // many.
        const std::uint8_t* r = image.Data + slot * 8;
        StatusRecord s;
        s.Stamp = ReadBig32(r);
        s.Value = ReadBig16(r + 4);
        s.Detail = r[6];
        s.Type = r[7];
        records.push_back(s);
    }
    return records;
}

std::vector<StatusRecord> SelectStatusRecords(const LogImage& image, std::uint32_t stampLimit)
{
    // Parsing returns unused slots too; the stamp test removes them, so the result can be empty.
    return SelectOldestFirst(ParseStatusLog(image),
                             [stampLimit](const StatusRecord& s) { return ValidLogStamp(s.Stamp, stampLimit); });
}

namespace {

// MessageTable text of each kind of gas record, and the text before its "=".
struct GasKind {
    int text;
    int valueText;  // 0: "ADC"
};

const GasKind* FindGasKind(std::uint8_t detail)
{
    // The position in the array is the detail code, so entries must not be reordered and a gap
    // needs a filler with text 0.
    static const GasKind kinds[] = {
        {330, 19},  // 0 calibration, span
        {0, 0},     // 1 not a named kind
        {331, 0},   // 2 zero calibration failed, ADC
        {332, 19},  // 3 span calibration failed
        {333, 19},  // 4 bump test
        {334, 21},  // 5 sensor setting, tau
        {335, 19},  // 6 span gas change, span
        {335, 58},  // 7 span gas change, previous
        {336, 10},  // 8 self test, time
    };
    // The bound is tested before the table is indexed. Code 1 and codes from 9 up give null, and
    // the caller prints the number instead.
    if (detail >= std::size(kinds) || kinds[detail].text == 0)
        return nullptr;
    return &kinds[detail];
}

}  // namespace

QByteArray StatusLogBody(const StatusRecord& s, const TextEncoder& encode)
{
    auto k = [&encode](int n) { return encode(MessageText(n)); };
    const QByteArray v = QByteArray::number(s.Value);
    const QByteArray d = QByteArray::number(s.Detail);
    const QByteArray dd = s.Detail < 10 ? '0' + d : d;
    // Each case yields three comma-separated fields, to fit the last three column titles of
    // StatusLogCsv. Detail 2 with value 57 gives GAS, text 331 and ADC=57; detail 1 gives GAS,
    // text 53 followed by (1), and 57.
    switch (s.Type) {
    case kStatusGas:
        if (const GasKind* kind = FindGasKind(s.Detail))
            return "GAS," + k(kind->text) + ',' + (kind->valueText ? k(kind->valueText) : QByteArray("ADC")) + '=' + v;
        return "GAS," + k(53) + '(' + d + ")," + v;
    case kStatusUnit: return "UNIT,U" + dd + ',' + v;
    case kStatusError: return "ERROR,E" + dd + ',' + v;
    case kStatusReset: return "RESET,P" + dd + ',' + v;
    case kStatusShutdown: return "SHUTDOWN," + dd + ',' + v;
    default: return k(53) + '(' + QByteArray::number(s.Type) + ")," + d + ',' + v;
    }
}

QByteArray StatusLogRow(const StatusRecord& s, std::uint32_t lifeCounter, const QDateTime& now,
                        const TextEncoder& encode)
{
    return CsvDateTime(StampTime(s.Stamp, lifeCounter, now)) + ',' + QByteArray::number(s.Stamp) + ',' +
           StatusLogBody(s, encode);
}

QByteArray StatusLogCsv(const std::vector<StatusRecord>& records, const DeviceInfo& info, const SettingsPage& page,
                        const QDateTime& now, const TextEncoder& encode)
{
    auto k = [&encode](int n) { return encode(MessageText(n)); };
    std::vector<QByteArray> lines{CsvRuleLine()};
    for (QByteArray& line : CsvIdentityLines(page, 327, encode))
        lines.push_back(std::move(line));
    lines.push_back(k(312) + ',' + QByteArray::number(page.SecondaryCount));
    for (QByteArray& line : CsvTotalAlarmLines(page, encode))
        lines.push_back(std::move(line));
    lines.push_back(k(215) + ',' + QByteArray::number(info.LifeCounter) + ' ' + k(9));
    lines.push_back(CsvRuleLine());
    lines.push_back(k(47) + ',' + k(10) + ',' + k(215) + ',' + k(50) + ',' + k(51) + ',' + k(52));
    // The rows share one life counter and one current time, so their times differ only by their
    // stamps.
    for (const StatusRecord& s : records)
        lines.push_back(StatusLogRow(s, info.LifeCounter, now, encode));
    return JoinCsvLines(lines);
}
