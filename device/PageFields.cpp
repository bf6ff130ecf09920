/*
 * Compares two raw page images and names the fields in which they differ. Two constant tables give
 * each field's name, offset and size. The one function picks the table for the page kind and walks
 * it in order, so the result follows the page layout.
 */
#include "PageFields.h"

#include <algorithm>
#include <span>

namespace {

// The entries of each table follow one another without gap or overlap up to byte 128. A gap would
// let a differing byte go unreported.
struct Field {
    const char* name;
    int offset;
    int size;
};

// Offsets of the wire form; the reserved areas are named like the members
// that hold them.
constexpr Field kSettingsFields[] = {
    {"Options", 0, 1},          {"UserId", 1, 6},           {"SelfTestInterval", 7, 1},
    {"Reserved8", 8, 8},        {"Reserved16", 16, 2},      {"Reserved18", 18, 2},
    {"ModelFlags", 20, 1},      {"SerialNumber", 21, 10},   {"HardwareVersion", 31, 1},
    {"Reserved32", 32, 8},      {"LifeRemaining", 40, 4},   {"AlarmTime", 44, 4},
    {"LastTestStamp", 48, 4},   {"TotalAlarmTime", 52, 4},  {"AlarmCount", 56, 2},
    {"SecondaryCount", 58, 2},  {"TotalAlarmCount", 60, 2}, {"Reserved62", 62, 2},
    {"FirmwareVersion", 64, 1}, {"Reserved65", 65, 2},      {"LogoText", 67, 16},
    {"Reserved83", 83, 45},
};

constexpr Field kSensorFields[] = {
    {"HighAlarm", 0, 2},     {"LowAlarm", 2, 2},      {"CalInterval", 4, 4},    {"BumpInterval", 8, 2},
    {"Reserved10", 10, 10},  {"SpanGas", 20, 2},      {"Base", 22, 2},          {"MaxReading", 24, 2},
    {"DeadZone", 26, 2},     {"SensorCode", 28, 1},   {"Table1", 29, 12},       {"Table2", 41, 12},
    {"Reserved53", 53, 7},   {"ZeroCount", 60, 2},    {"SpanCount", 62, 2},     {"MinSpanCount", 64, 2},
    {"Reserved66", 66, 2},   {"LastCalStamp", 68, 4}, {"Reserved72", 72, 4},    {"LastBumpStamp", 76, 4},
    {"Reserved80", 80, 4},   {"Reserved84", 84, 4},   {"Reserved88", 88, 2},    {"Reserved90", 90, 2},
    {"Tau", 92, 1},          {"Reserved93", 93, 35},
};

}  // namespace

QStringList DifferingPageFields(PageKind page, const WirePage& a, const WirePage& b, int n)
{
    const std::span<const Field> fields =
        page == PageKind::Settings ? std::span<const Field>(kSettingsFields) : std::span<const Field>(kSensorFields);
    // Keeps the byte indexes below inside the page; zero or a negative n compares nothing and
    // gives an empty list.
    n = std::clamp(n, 0, int(a.size()));
    QStringList out;
    for (const Field& f : fields) {
        // With n = 30, Table1 (offset 29, size 12) is compared at byte 29 only, and Table2 (offset
        // 41) gets an end below its start, so its loop never runs.
        const int end = std::min(f.offset + f.size, n);
        for (int i = f.offset; i < end; ++i) {
            if (a[std::size_t(i)] != b[std::size_t(i)]) {
                out << QString::fromLatin1(f.name);
                break;
            }
        }
    }
    return out;
}
