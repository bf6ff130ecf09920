/*
 * Turns the detector's records, the due dates and the bridge ports into two forms, JSON values and
 * plain text lines. The JSON side copies stored numbers and decoded texts field by field, while
 * the text side takes names and values that the field text functions have already formatted and
 * lays them out through RecordTextBlock. Nothing is kept between calls, but the readable values
 * draw on the loaded message and sensor tables, so those loads come first.
 */
#include "RecordJson.h"

#include <algorithm>

#include <QJsonValue>

#include "DeviceUtils.h"
#include "LogCsv.h"
#include "MessageTable.h"
#include "ProfileFile.h"
#include "Settings.h"
#include "RecordFields.h"
#include "SettingsView.h"


QJsonValue JsonNumber(qint64 v)
{
    // A double is exact up to 2^53, so a larger qint64 would lose its low digits here.
    return QJsonValue(static_cast<double>(v));
}

QString RecordText(const char* bytes, int maxLength)
{
    // The text is cut before it is decoded, so bytes behind the terminator never reach the
    // decoder.
    return DecodeWindows1252(DetectorText(bytes, maxLength));
}

QString ShownRecordText(const char* bytes, int maxLength)
{
    return EscapeControlCharacters(RecordText(bytes, maxLength));
}

QJsonObject DeviceInfoJson(const DeviceInfo& info)
{
    QJsonObject o;
    o.insert(QStringLiteral("ModelCode"), JsonNumber(info.ModelCode));
    o.insert(QStringLiteral("HardwareVersion"), JsonNumber(info.HardwareVersion));
    o.insert(QStringLiteral("FirmwareVersion"), JsonNumber(info.FirmwareVersion));
    o.insert(QStringLiteral("LifeCounter"), JsonNumber(info.LifeCounter));
    // sizeof passes the field's full capacity as the bound, which is right only for an array
    // member; for a pointer it would be the pointer's size.
    o.insert(QStringLiteral("SerialNumber"), RecordText(info.SerialNumber, sizeof info.SerialNumber));
    return o;
}

// Texts go in unescaped, since Qt escapes control characters itself when it writes JSON;
// ShownRecordText here would escape them twice.
QJsonObject SettingsPageJson(const SettingsPage& p)
{
    QJsonObject o;
    o.insert(QStringLiteral("Options"), JsonNumber(p.Options));
    o.insert(QStringLiteral("UserId"), RecordText(p.UserId, sizeof p.UserId));
    o.insert(QStringLiteral("SelfTestInterval"), JsonNumber(p.SelfTestInterval));
    o.insert(QStringLiteral("ModelFlags"), JsonNumber(p.ModelFlags));
    o.insert(QStringLiteral("SerialNumber"), RecordText(p.SerialNumber, sizeof p.SerialNumber));
    o.insert(QStringLiteral("HardwareVersion"), JsonNumber(p.HardwareVersion));
    o.insert(QStringLiteral("LifeRemaining"), JsonNumber(p.LifeRemaining));
    o.insert(QStringLiteral("AlarmTime"), JsonNumber(p.AlarmTime));
    o.insert(QStringLiteral("LastTestStamp"), JsonNumber(p.LastTestStamp));
    o.insert(QStringLiteral("TotalAlarmTime"), JsonNumber(p.TotalAlarmTime));
    o.insert(QStringLiteral("AlarmCount"), JsonNumber(p.AlarmCount));
    o.insert(QStringLiteral("SecondaryCount"), JsonNumber(p.SecondaryCount));
    o.insert(QStringLiteral("TotalAlarmCount"), JsonNumber(p.TotalAlarmCount));
    o.insert(QStringLiteral("FirmwareVersion"), JsonNumber(p.FirmwareVersion));
    o.insert(QStringLiteral("LogoText"), RecordText(p.LogoText, sizeof p.LogoText));
    return o;
}

QJsonObject SensorPageJson(const SensorPage& p)
{
    // QJsonObject keeps its keys sorted, so the order of the inserts does not show in the output,
    // and inserting a name twice would replace the first value.
    QJsonObject o;
    o.insert(QStringLiteral("HighAlarm"), JsonNumber(p.HighAlarm));
    o.insert(QStringLiteral("LowAlarm"), JsonNumber(p.LowAlarm));
    o.insert(QStringLiteral("CalInterval"), JsonNumber(p.CalInterval));
    o.insert(QStringLiteral("BumpInterval"), JsonNumber(p.BumpInterval));
    o.insert(QStringLiteral("SpanGas"), JsonNumber(p.SpanGas));
    o.insert(QStringLiteral("Base"), JsonNumber(p.Base));
    o.insert(QStringLiteral("MaxReading"), JsonNumber(p.MaxReading));
    o.insert(QStringLiteral("DeadZone"), JsonNumber(p.DeadZone));
    o.insert(QStringLiteral("SensorCode"), JsonNumber(p.SensorCode));
    o.insert(QStringLiteral("ZeroCount"), JsonNumber(p.ZeroCount));
    o.insert(QStringLiteral("SpanCount"), JsonNumber(p.SpanCount));
    o.insert(QStringLiteral("MinSpanCount"), JsonNumber(p.MinSpanCount));
    o.insert(QStringLiteral("LastCalStamp"), JsonNumber(p.LastCalStamp));
    o.insert(QStringLiteral("LastBumpStamp"), JsonNumber(p.LastBumpStamp));
    o.insert(QStringLiteral("Tau"), JsonNumber(p.Tau));
    return o;
}

QJsonObject ReadResultJson(const DeviceInfo& info, const SettingsPage& settings, const SensorPage& sensor)
{
    QJsonObject o;
    o.insert(QStringLiteral("DeviceInfo"), DeviceInfoJson(info));
    o.insert(QStringLiteral("SettingsPage"), SettingsPageJson(settings));
    o.insert(QStringLiteral("SensorPage"), SensorPageJson(sensor));
    return o;
}

QString RecordTextBlock(const QString& recordName, const FieldTexts& fields)
{
    // The longest name sets the column. With "Calibration" (11) and "BumpTest" (8) the width is 11
    // and each name with its colon is padded to 13, so one blank follows "Calibration:" and four
    // follow "BumpTest:". Without fields only the heading is left.
    int width = 0;
    for (const auto& field : fields)
        width = std::max(width, static_cast<int>(field.first.size()));
    QString out = recordName + QStringLiteral(":\n");
    for (const auto& [name, value] : fields)
        out += QStringLiteral("  ") + (name + QLatin1Char(':')).leftJustified(width + 2) + value + QLatin1Char('\n');
    return out;
}

FieldTexts ShownFields(const RecordFieldTexts& fields)
{
    FieldTexts out;
    out.reserve(fields.size());
    for (const RecordFieldText& f : fields)
        out.emplace_back(f.name, f.shown());
    return out;
}

QString DeviceInfoText(const DeviceInfo& info)
{
    return RecordTextBlock(QStringLiteral("DeviceInfo"), ShownFields(DeviceInfoFieldTexts(info)));
}

QString ReadResultText(const DeviceInfo& info, const SettingsPage& s, const SensorPage& p, const QDateTime& now)
{
    // The field functions take both pages together. They also get the same LifeCounter and the
    // same now, so that the stamps of both pages are worked out against one moment.
    const PageImage pages{s, p};
    return DeviceInfoText(info)
           + RecordTextBlock(QStringLiteral("SettingsPage"), ShownFields(SettingsPageFieldTexts(pages, info.LifeCounter, now)))
           + RecordTextBlock(QStringLiteral("SensorPage"), ShownFields(SensorPageFieldTexts(pages, info.LifeCounter, now)));
}

QString DueDatesText(const DueDates& dates)
{
    // Only the values go through the message lookup; the names are fixed and match the keys of
    // DueDatesJson in any language.
    const auto text = [](int n) { return MessageText(n); };
    return RecordTextBlock(QStringLiteral("Due"), {
                                                      {QStringLiteral("Calibration"), DueValueText(dates.calibration, text)},
                                                      {QStringLiteral("BumpTest"), DueValueText(dates.bump, text)},
                                                  });
}

namespace {

QJsonObject DueDateJson(const DueDate& due)
{
    // These words are for scripts and stay the same in every language, unlike DueValueText. The
    // initial value covers a status outside the enumerators.
    const char* status = "not-set";
    switch (due.status) {
    case DueStatus::NotSet: status = "not-set"; break;
    case DueStatus::Unknown: status = "unknown"; break;
    case DueStatus::Overdue: status = "overdue"; break;
    case DueStatus::Soon: status = "soon"; break;
    case DueStatus::Fine: status = "fine"; break;
    }
    // An invalid time becomes null instead of an empty string. The conversion to local time can
    // move the date: 23:30 UTC on 14 June is written as 15 June in a zone two hours ahead.
    const auto when = [](const QDateTime& t, const QString& format) {
        return t.isValid() ? QJsonValue(t.toLocalTime().toString(format)) : QJsonValue(QJsonValue::Null);
    };
    // Last carries no zone offset, so it can only be read as local time of the computer that ran
    // the command. Never is taken over from the entry, not derived from a null Last.
    return {{QStringLiteral("Status"), QLatin1String(status)},
            {QStringLiteral("Due"), when(due.due, QStringLiteral("yyyy-MM-dd"))},
            {QStringLiteral("Last"), when(due.last, QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
            {QStringLiteral("Never"), due.never}};
}

}  // namespace

QJsonObject DueDatesJson(const DueDates& dates)
{
    return {{QStringLiteral("Calibration"), DueDateJson(dates.calibration)},
            {QStringLiteral("BumpTest"), DueDateJson(dates.bump)}};
}

QJsonArray BridgePortsJson(const std::vector<BridgePortEntry>& ports)
{
    // Entries keep the order of the vector, and no ports give an empty array, not null.
    QJsonArray a;
    for (const BridgePortEntry& e : ports) {
        QJsonObject o;
        o.insert(QStringLiteral("Port"), e.port);
        o.insert(QStringLiteral("Device"), e.device);
        a.append(o);
    }
    return a;
}

QString BridgePortsText(const std::vector<BridgePortEntry>& ports)
{
    QString out;
    // The number comes first and holds no blank, so a script can split at the first blank even
    // when the device name contains others.
    for (const BridgePortEntry& e : ports)
        out += QString::number(e.port) + QLatin1Char(' ') + e.device + QLatin1Char('\n');
    return out;
}
