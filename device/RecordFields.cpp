/*
 * Turns the detector's records into lists of named values, each with its unit, byte offset and
 * width, ready to print or compare. The two page builders first pass the whole PageImage to
 * ComposeSettingsView and take the interpreted values from its result; other fields are formatted
 * straight from the raw record. Small helpers supply the stamps, options, flags and units, and
 * every free text goes through the same quoting.
 */
#include "RecordFields.h"

#include <cstddef>

#include "DeviceUtils.h"
#include "LogCsv.h"
#include "MessageTable.h"
#include "ProfileFile.h"
#include "Settings.h"
#include "SettingsView.h"

namespace {

// Expands to two initialisers, offset then width, which fill the last two members of
// RecordFieldText, so the rows below depend on that member order. Each row names its field twice,
// as text and here, and the compiler checks only this one.
#define FIELD_AT(Record, field) int(offsetof(Record, field)), int(sizeof(Record::field))

// Decoding comes before escaping because QuotedRecordText judges characters, not bytes. maxLength
// is the full size of the record's array.
QString Quoted(const char* bytes, int maxLength)
{
    return QuotedRecordText(DecodeWindows1252(DetectorText(bytes, maxLength)));
}

// An amount in tenths, as the window's spin edits show it.
QString Tenths(double value) { return QString::number(value, 'f', 1); }

// The window's elapsed text, and for a stamp that stands for a moment the
// local date and time of that moment.
QString StampText(std::uint32_t stamp, std::uint32_t deviceClock, std::uint32_t stampLimit, const QDateTime& now)
{
    const QString elapsed = ElapsedText(stamp, deviceClock, stampLimit).trimmed();
    // Without a moment behind the stamp there is no date to derive, so the elapsed text stands
    // alone.
    if (!StampShowsElapsedTime(stamp, deviceClock, stampLimit))
        return elapsed;
    return elapsed + QStringLiteral(" (") + StampTime(stamp, deviceClock, now).toString(QStringLiteral("yyyy-MM-dd HH:mm"))
           + QLatin1Char(')');
}

// The parts are joined with semicolons: displayIndex 1 with both options set gives texts 214, 216
// and 290.
QString OptionsText(const SettingsViewValues& v)
{
    // The display combo's items are texts 213 to 215 in item order.
    QString text = MessageText(213 + v.displayIndex);
    if (v.hideBumpLed)
        text += QStringLiteral("; ") + MessageText(216);
    if (v.manualSelfTest)
        text += QStringLiteral("; ") + MessageText(290);
    return text;
}

// The two bits are independent, and other bits leave no trace in the text.
QString ModelFlagsText(std::uint8_t flags)
{
    QString text = (flags & kModelFlagOnOff) ? QStringLiteral("ON/OFF Model") : QStringLiteral("standard model");
    if (flags & kModelFlagHibernation)
        text += QStringLiteral(", hibernation supported");
    return text;
}

QString SensorUnit(const SettingsViewValues& v)
{
    // A negative index means that no sensor type was found. It is tested before the cast, which
    // would turn -1 into a huge index.
    return v.sensorTypeIndex >= 0 ? SensorTypes[static_cast<std::size_t>(v.sensorTypeIndex)].Units : QString();
}

}  // namespace

QString RecordFieldText::shown() const
{
    // The test avoids a trailing blank after values that have no unit.
    return unit.isEmpty() ? value : value + QLatin1Char(' ') + unit;
}

QString QuotedRecordText(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // The backslash is escaped too, so that a literal "\x1b" in the text cannot be confused
        // with an escaped control character.
        if (u == '"' || u == '\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
            // Two digits are enough because the values here are below 0xA0: a tab becomes \x09.
            out += QStringLiteral("\\x%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// LifeCounter is the stored number with text 9 as its unit, whereas the settings page's
// LifeRemaining arrives already worded.
RecordFieldTexts DeviceInfoFieldTexts(const DeviceInfo& info)
{
    using R = DeviceInfo;
    return {
        {QStringLiteral("ModelCode"), QString::number(info.ModelCode), {}, FIELD_AT(R, ModelCode)},
        {QStringLiteral("HardwareVersion"), FormatHardwareVersion(info.HardwareVersion), {}, FIELD_AT(R, HardwareVersion)},
        {QStringLiteral("FirmwareVersion"), FormatFirmwareVersion(info.FirmwareVersion), {}, FIELD_AT(R, FirmwareVersion)},
        {QStringLiteral("LifeCounter"), QString::number(info.LifeCounter), MessageText(9), FIELD_AT(R, LifeCounter)},
        {QStringLiteral("SerialNumber"), Quoted(info.SerialNumber, sizeof info.SerialNumber), {}, FIELD_AT(R, SerialNumber)},
    };
}

// clock and now should belong to the same moment: a stamp's date is now less the time elapsed up
// to clock, so taking now later shifts the dates by the difference.
RecordFieldTexts SettingsPageFieldTexts(const PageImage& pages, std::uint32_t clock, const QDateTime& now)
{
    using R = SettingsPage;
    const SettingsPage& s = pages.Settings;
    const SettingsViewValues v = ComposeSettingsView(pages, clock);
    return {
        {QStringLiteral("Options"), OptionsText(v), {}, FIELD_AT(R, Options)},
        {QStringLiteral("UserId"), QuotedRecordText(v.userId), {}, FIELD_AT(R, UserId)},
        {QStringLiteral("SelfTestInterval"), QString::number(v.selfTestHours), MessageText(3), FIELD_AT(R, SelfTestInterval)},
        {QStringLiteral("ModelFlags"), ModelFlagsText(s.ModelFlags), {}, FIELD_AT(R, ModelFlags)},
        {QStringLiteral("SerialNumber"), Quoted(s.SerialNumber, sizeof s.SerialNumber), {}, FIELD_AT(R, SerialNumber)},
        {QStringLiteral("HardwareVersion"), FormatHardwareVersion(s.HardwareVersion), {}, FIELD_AT(R, HardwareVersion)},
        {QStringLiteral("LifeRemaining"), v.life, {}, FIELD_AT(R, LifeRemaining)},
        {QStringLiteral("AlarmTime"), FormatDuration(static_cast<std::int32_t>(s.AlarmTime)), {}, FIELD_AT(R, AlarmTime)},
        {QStringLiteral("LastTestStamp"), StampText(s.LastTestStamp, clock, v.stampLimit, now), {}, FIELD_AT(R, LastTestStamp)},
        {QStringLiteral("TotalAlarmTime"), FormatDuration(static_cast<std::int32_t>(s.TotalAlarmTime)), {},
         FIELD_AT(R, TotalAlarmTime)},
        {QStringLiteral("AlarmCount"), v.alarmCount, {}, FIELD_AT(R, AlarmCount)},
        {QStringLiteral("SecondaryCount"), QString::number(s.SecondaryCount), {}, FIELD_AT(R, SecondaryCount)},
        {QStringLiteral("TotalAlarmCount"), v.totalAlarmCount, {}, FIELD_AT(R, TotalAlarmCount)},
        {QStringLiteral("FirmwareVersion"), FormatFirmwareVersion(s.FirmwareVersion), {}, FIELD_AT(R, FirmwareVersion)},
        {QStringLiteral("LogoText"), Quoted(s.LogoText, sizeof s.LogoText), {}, FIELD_AT(R, LogoText)},
    };
}

RecordFieldTexts SensorPageFieldTexts(const PageImage& pages, std::uint32_t clock, const QDateTime& now)
{
    using R = SensorPage;
    const SensorPage& p = pages.Sensor;
    const SettingsViewValues v = ComposeSettingsView(pages, clock);
    // Shared by the rows that hold gas amounts; with an unknown sensor type they keep their
    // numbers and lose the unit.
    const QString unit = SensorUnit(v);
    const QString days = MessageText(2);
    // The SensorCode row prints the number as well, so an unknown code can still be identified.
    const QString sensorType = v.sensorTypeIndex >= 0 ? v.gasType : QStringLiteral("no sensor type has this code");
    return {
        {QStringLiteral("HighAlarm"), Tenths(v.highAlarm), unit, FIELD_AT(R, HighAlarm)},
        {QStringLiteral("LowAlarm"), Tenths(v.lowAlarm), unit, FIELD_AT(R, LowAlarm)},
        {QStringLiteral("CalInterval"), QString::number(v.calIntervalDays), days, FIELD_AT(R, CalInterval)},
        {QStringLiteral("BumpInterval"), QString::number(v.bumpIntervalDays), days, FIELD_AT(R, BumpInterval)},
        {QStringLiteral("SpanGas"), Tenths(v.spanGas), unit, FIELD_AT(R, SpanGas)},
        {QStringLiteral("Base"), v.base, unit, FIELD_AT(R, Base)},
        {QStringLiteral("MaxReading"), v.maxReading, unit, FIELD_AT(R, MaxReading)},
        {QStringLiteral("DeadZone"), v.deadZone, unit, FIELD_AT(R, DeadZone)},
        {QStringLiteral("SensorCode"), QStringLiteral("%1 (%2)").arg(p.SensorCode).arg(sensorType), {}, FIELD_AT(R, SensorCode)},
        {QStringLiteral("ZeroCount"), v.zeroCount, {}, FIELD_AT(R, ZeroCount)},
        {QStringLiteral("SpanCount"), v.spanCount, {}, FIELD_AT(R, SpanCount)},
        {QStringLiteral("MinSpanCount"), v.minSpanCount, {}, FIELD_AT(R, MinSpanCount)},
        {QStringLiteral("LastCalStamp"), StampText(p.LastCalStamp, clock, v.stampLimit, now), {}, FIELD_AT(R, LastCalStamp)},
        {QStringLiteral("LastBumpStamp"), StampText(p.LastBumpStamp, clock, v.stampLimit, now), {}, FIELD_AT(R, LastBumpStamp)},
        {QStringLiteral("Tau"), v.tau, {}, FIELD_AT(R, Tau)},
    };
}
