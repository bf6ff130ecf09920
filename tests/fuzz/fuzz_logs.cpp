// The event and status logs, their CSV files and the EEPROM dump. Input: the
// identity block (18 bytes), the settings page (128 bytes, in-memory form), a
// flag byte (bit 0 factory mode, bit 1 German texts), 4 bytes of the time
// "now" after 2000-01-01, then the downloaded log bytes (up to 1024), zero
// where the input is shorter.
//
// Properties: the selected records are exactly the valid slots, oldest
// first; each file is well-formed CSV with CR LF line ends, its header and
// rows have their field counts, the detector's texts (serial number, user ID)
// read back from their quoted fields byte for byte, and each row's fields say
// what its record holds; the EEPROM dump's numbers read back as the bytes; the
// proposed file names hold no character outside letters, digits, "-" and "_".
#include <algorithm>
#include <array>
#include <cstdlib>
#include <tuple>

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include "DeviceUtils.h"
#include "EventLog.h"
#include "FuzzSupport.h"
#include "LogCsv.h"
#include "StatusLog.h"

namespace {

// Row date and time: now less the stamp's age, in whole seconds.
void CheckRowTime(const std::vector<QByteArray>& row, std::uint32_t stamp, std::uint32_t clock, const QDateTime& now)
{
    // The joined text is matched against a fixed shape first, so a missing leading zero or a stray
    // character fails here and not inside the date parser.
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d,\\d\\d:\\d\\d:\\d\\d$"));
    const QString text = QString::fromLatin1(row[0] + ',' + row[1]);
    FUZZ_CHECK(date.match(text).hasMatch(), "a row starts with its date and time: " + Show(text));
    const QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd,HH:mm:ss"));
    // Unsigned subtraction wraps modulo 2^32, so a stamp below the clock gives a huge age instead
    // of a negative one. Stamp 100 with clock 40 gives 60 seconds.
    const std::uint32_t age = stamp - clock;
    // isValid() must be tested too, because secsTo() gives 0 for an invalid date and would then
    // agree with an age of 0.
    FUZZ_CHECK(when.isValid() && when.secsTo(now) == qint64(age), "a row's time is now less the stamp's age");
}

// Expected text of a value held in tenths. The sign is written apart from the magnitude, because
// -5 / 10 is 0 and would lose it: -5 gives "-0.5" and 125 gives "12.5".
QByteArray Tenths(std::int16_t v)
{
    // Widening to int before abs() keeps -32768 in range; it reads "-3276.8".
    const int m = std::abs(int(v));
    return (v < 0 ? "-" : "") + QByteArray::number(m / 10) + '.' + QByteArray::number(m % 10);
}

// Filters all slots with the caller's own rule and compares the result with what the selection
// returned. Both sides are compared as sorted lists, so a dropped, invented or doubly listed
// record shows up, while records with equal stamps may come in either order.
template <typename Record, typename Valid>
void CheckSelection(const std::vector<Record>& all, const std::vector<Record>& selected, Valid valid)
{
    // The key holds the record's whole memory beside its stamp, so two records with the same stamp
    // but different contents stay distinct.
    auto key = [](const Record& r) { return std::make_tuple(r.Stamp, QByteArray(reinterpret_cast<const char*>(&r), sizeof r)); };
    std::vector<std::tuple<std::uint32_t, QByteArray>> want, got;
    for (const Record& r : all)
        if (valid(r))
            want.push_back(key(r));
    for (std::size_t i = 0; i < selected.size(); ++i) {
        FUZZ_CHECK(i == 0 || selected[i - 1].Stamp >= selected[i].Stamp, "the records come oldest (largest stamp) first");
        got.push_back(key(selected[i]));
    }
    // Sorting comes after the order check in the loop above, which looks at the selection as it
    // was returned.
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    FUZZ_CHECK(want == got, "the selected records are exactly the valid slots");
}

// Parses a produced file for the checks that follow. The dereference relies on the check before it
// ending the run when parsing fails.
std::vector<std::vector<QByteArray>> Csv(const QByteArray& file, const char* what)
{
    const auto records = ParseCsv(file);
    FUZZ_CHECK(records.has_value(), std::string(what) + " is well-formed CSV with CR LF line ends");
    return *records;
}

void CheckHeader(const std::vector<std::vector<QByteArray>>& csv, const SettingsPage& page, std::size_t headerLines,
                 const char* what)
{
    FUZZ_CHECK(csv.size() >= headerLines, std::string(what) + " has its header");
    FUZZ_CHECK(csv[0].size() == 1 && csv[headerLines - 2].size() == 1, std::string(what) + ": the rule lines");
    for (std::size_t i = 1; i + 2 < headerLines; ++i)
        FUZZ_CHECK(csv[i].size() == 2, std::string(what) + ": header line " + std::to_string(i + 1) + " has two fields");
    FUZZ_CHECK(csv[headerLines - 1].size() == 6, std::string(what) + ": the column names are six fields");
    FUZZ_CHECK(csv[3][1] == DetectorText(page.SerialNumber, 10), std::string(what) + ": the serial number reads back");
    FUZZ_CHECK(csv[5][1] == DetectorText(page.UserId, 6), std::string(what) + ": the user ID reads back");
}

void CheckEventLog(const LogImage& image, const DeviceInfo& info, const SettingsPage& page, bool factory,
                   const QDateTime& now)
{
    // The same limit goes to the selection and to the rule it is checked against; it depends on
    // the model flags of the settings page.
    const std::uint32_t limit = StampLimit(page.ModelFlags);
    const std::vector<EventRecord> records = SelectEventRecords(image, limit);
    CheckSelection(ParseEventLog(image), records,
                   [limit](const EventRecord& e) { return e.Stamp != 0 && e.Stamp < limit && e.Duration != 0; });

    const auto csv = Csv(EventLogCsv(records, info, page, factory, now), "the event log");
    // Factory mode adds two header lines, which also moves the first record row.
    const std::size_t header = factory ? 14 : 12;
    CheckHeader(csv, page, header, "the event log");
    FUZZ_CHECK(csv.size() == header + records.size(), "the event log has one row per record");
    for (std::size_t i = 0; i < records.size(); ++i) {
        const EventRecord& e = records[i];
        const std::vector<QByteArray>& row = csv[header + i];
        FUZZ_CHECK(row.size() == 6, "an event row has six fields");
        CheckRowTime(row, e.Stamp, info.LifeCounter, now);
        FUZZ_CHECK(row[2] == (e.Acknowledged ? "YES" : "NO"), "the yes/no field");
        // The duration is read as signed, and anything not above zero is expected as "0:00:00".
        // Hours are not padded: 3725 reads "1:02:05".
        const std::int32_t d = std::int32_t(e.Duration);
        const QByteArray duration = QByteArray::number(d > 0 ? d / 3600 : 0) + ':' +
                                    QByteArray::number(d > 0 ? d % 3600 / 60 : 0).rightJustified(2, '0') + ':' +
                                    QByteArray::number(d > 0 ? d % 60 : 0).rightJustified(2, '0');
        FUZZ_CHECK(row[3] == duration, "the duration " + std::to_string(e.Duration) + " reads " + Show(row[3]));
        FUZZ_CHECK(row[4] == (e.Reading == 32767 ? QByteArray("O.L.") : Tenths(e.Reading)),
                   "the reading " + std::to_string(e.Reading) + " reads " + Show(row[4]));
        // Each word brings its own trailing space, so both bits give "LOW HIGH " and neither gives
        // an empty field.
        const QByteArray alarms = QByteArray((e.Alarms & 0x04) ? "LOW " : "") + ((e.Alarms & 0x08) ? "HIGH " : "");
        FUZZ_CHECK(row[5] == alarms, "the alarm field");
    }
}

// Works like the event log check, but a status record needs no duration to be valid, and the
// header has one length because factory mode plays no part.
void CheckStatusLog(const LogImage& image, const DeviceInfo& info, const SettingsPage& page, const QDateTime& now)
{
    const std::uint32_t limit = StampLimit(page.ModelFlags);
    const std::vector<StatusRecord> records = SelectStatusRecords(image, limit);
    CheckSelection(ParseStatusLog(image), records,
                   [limit](const StatusRecord& s) { return s.Stamp != 0 && s.Stamp < limit; });

    const auto csv = Csv(StatusLogCsv(records, info, page, now), "the status log");
    constexpr std::size_t header = 15;
    CheckHeader(csv, page, header, "the status log");
    // The space after the number keeps a longer number from passing: a clock of 12 does not match
    // a line starting "123".
    FUZZ_CHECK(csv[12][1].startsWith(QByteArray::number(info.LifeCounter) + ' '), "line 13 holds the device clock");
    FUZZ_CHECK(csv.size() == header + records.size(), "the status log has one row per record");
    for (std::size_t i = 0; i < records.size(); ++i) {
        const StatusRecord& s = records[i];
        const std::vector<QByteArray>& row = csv[header + i];
        FUZZ_CHECK(row.size() == 6, "a status row has six fields");
        CheckRowTime(row, s.Stamp, info.LifeCounter, now);
        FUZZ_CHECK(row[2] == QByteArray::number(s.Stamp), "the stamp field");
        const QByteArray v = QByteArray::number(s.Value);
        FUZZ_CHECK(row[5] == v || row[5].endsWith('=' + v), "the row ends with the record's value " + Show(v));
        static const char* const kinds[] = {"UNIT", "ERROR", "RESET", "SHUTDOWN"};
        static const std::uint8_t types[] = {kStatusUnit, kStatusError, kStatusReset, kStatusShutdown};
        for (int k = 0; k < 4; ++k) {
            if (s.Type != types[k])
                continue;
            FUZZ_CHECK(row[3] == kinds[k], "the kind of a named record");
            // A shutdown record's detail field is the bare code; the other three kinds put one
            // character before it, which is skipped. Code 7 must then read "07".
            const QByteArray detail = k == 3 ? row[4] : row[4].mid(1);
            FUZZ_CHECK(detail.size() >= 2 && detail.toInt() == s.Detail, "the detail code, at least two digits");
        }
        if (s.Type == kStatusGas)
            FUZZ_CHECK(row[3] == "GAS", "a gas record");
    }
}

void CheckEepromDump(const QByteArray& image)
{
    const auto csv = Csv(EepromDumpCsv(image), "the EEPROM dump");
    // Integer division leaves out an incomplete last block: 300 bytes give two lines, and the last
    // 44 bytes appear in none.
    FUZZ_CHECK(csv.size() == std::size_t(image.size() / 128), "one line per whole block");
    for (std::size_t k = 0; k < csv.size(); ++k) {
        // The closing comma makes an empty last field, hence 1 + 128 + 1 = 130.
        FUZZ_CHECK(csv[k].size() == 130 && csv[k][129].isEmpty(), "address, 128 bytes and a closing comma");
        FUZZ_CHECK(csv[k][0] == QByteArray::number(qulonglong(k * 128)), "the block's address");
        // The cast is needed where char is signed; byte 0xFF must read 255, not -1.
        for (int i = 0; i < 128; ++i)
            FUZZ_CHECK(csv[k][std::size_t(i) + 1] == QByteArray::number(std::uint8_t(image[qsizetype(k * 128) + i])),
                       "a byte reads back");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Row times are checked against the clock, which must not jump.
    qputenv("TZ", "UTC");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DeviceInfo info;
    SettingsPage page;
    std::uint8_t flags;
    std::uint32_t offset;
    LogImage image;
    CopyPadded(&info, sizeof info, data, size, 0);
    CopyPadded(&page, sizeof page, data, size, 18);
    CopyPadded(&flags, 1, data, size, 146);
    CopyPadded(&offset, sizeof offset, data, size, 147);
    CopyPadded(image.Data, sizeof image.Data, data, size, 151);
    // The size is compared before subtracting, since size - 151 would wrap for a shorter input. An
    // input of 200 bytes gives a length of 49, and one too long for the buffer is cut to it.
    image.Length = size > 151 ? int(std::min<std::size_t>(size - 151, sizeof image.Data)) : 0;

    // The language is chosen anew for each input, before any file is composed, so no input depends
    // on the flag of the one before.
    UseShippedTexts(flags & 2);
    // Any moment of this century, to the millisecond as the clock gives it.
    const QDateTime now = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC)
                              .addMSecs(qint64(offset % 3155760000u) * 1000 + offset % 1000)
                              .toLocalTime();

    CheckEventLog(image, info, page, flags & 1, now);
    CheckStatusLog(image, info, page, now);
    // The log bytes serve a second time as the EEPROM image, limited to those the input really
    // held, without the zero padding.
    CheckEepromDump(QByteArray(reinterpret_cast<const char*>(image.Data), image.Length));

    // The part before the first underscore may be empty, so a name passes even if the detector's
    // identity contributes no characters to it.
    static const QRegularExpression safeName(QStringLiteral("^[A-Za-z0-9_-]*_(EVENT|STATUS)_\\d{12}\\.CSV$"));
    for (const char* infix : {"EVENT", "STATUS"}) {
        const QString name = ProposedLogFileName(info, QLatin1String(infix), now);
        FUZZ_CHECK(safeName.match(name).hasMatch(), "a proposed file name is safe: " + Show(name));
    }
    return 0;
}
