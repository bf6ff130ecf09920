#include "RecordJson.h"

#include <algorithm>

#include <QJsonValue>

#include "DeviceUtils.h"
#include "LogCsv.h"
#include "MessageTable.h"
#include "ProfileFile.h"
#include "Settings.h"
#include "SettingsView.h"

namespace {

// A text for a terminal: in double quotes, with quotes, backslashes and
// control characters escaped so that a stray byte cannot move the cursor.
QString QuotedText(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
            out += QStringLiteral("\\x%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

} // namespace

QJsonValue JsonNumber(qint64 v)
{
    return QJsonValue(static_cast<double>(v));
}

QString RecordText(const char* bytes, int maxLength)
{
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
    o.insert(QStringLiteral("SerialNumber"), RecordText(info.SerialNumber, sizeof info.SerialNumber));
    return o;
}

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
    int width = 0;
    for (const auto& field : fields)
        width = std::max(width, static_cast<int>(field.first.size()));
    QString out = recordName + QStringLiteral(":\n");
    for (const auto& [name, value] : fields)
        out += QStringLiteral("  ") + (name + QLatin1Char(':')).leftJustified(width + 2) + value + QLatin1Char('\n');
    return out;
}

namespace {

QString Quoted(const char* bytes, int maxLength)
{
    return QuotedText(RecordText(bytes, maxLength));
}

QString WithUnit(const QString& number, const QString& unit)
{
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

// An amount in tenths, as the window's spin edits show it.
QString Tenths(double value, const QString& unit)
{
    return WithUnit(QString::number(value, 'f', 1), unit);
}

// The window's elapsed text, and for a stamp that stands for a moment the
// local date and time of that moment.
QString StampText(std::uint32_t stamp, std::uint32_t deviceClock, std::uint32_t stampLimit, const QDateTime& now)
{
    const QString elapsed = ElapsedText(stamp, deviceClock, stampLimit).trimmed();
    if (!StampShowsElapsedTime(stamp, deviceClock, stampLimit))
        return elapsed;
    return elapsed + QStringLiteral(" (") + StampTime(stamp, deviceClock, now).toString(QStringLiteral("yyyy-MM-dd HH:mm"))
           + QLatin1Char(')');
}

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

QString ModelFlagsText(std::uint8_t flags)
{
    QString text = (flags & kModelFlagOnOff) ? QStringLiteral("ON/OFF Model") : QStringLiteral("standard model");
    if (flags & kModelFlagHibernation)
        text += QStringLiteral(", hibernation supported");
    return text;
}

} // namespace

QString DeviceInfoText(const DeviceInfo& info)
{
    return RecordTextBlock(QStringLiteral("DeviceInfo"),
                           {
                               {QStringLiteral("ModelCode"), QString::number(info.ModelCode)},
                               {QStringLiteral("HardwareVersion"), FormatHardwareVersion(info.HardwareVersion)},
                               {QStringLiteral("FirmwareVersion"), FormatFirmwareVersion(info.FirmwareVersion)},
                               {QStringLiteral("LifeCounter"), WithUnit(QString::number(info.LifeCounter), MessageText(9))},
                               {QStringLiteral("SerialNumber"), Quoted(info.SerialNumber, sizeof info.SerialNumber)},
                           });
}

QString ReadResultText(const DeviceInfo& info, const SettingsPage& s, const SensorPage& p, const QDateTime& now)
{
    const std::uint32_t clock = info.LifeCounter;
    const SettingsViewValues v = ComposeSettingsView(PageImage{s, p}, clock);
    const QString unit = v.sensorTypeIndex >= 0 ? SensorTypes[static_cast<std::size_t>(v.sensorTypeIndex)].Units : QString();
    const QString days = MessageText(2);
    const QString sensorType = v.sensorTypeIndex >= 0 ? v.gasType : QStringLiteral("no sensor type has this code");

    const QString settings = RecordTextBlock(
        QStringLiteral("SettingsPage"),
        {
            {QStringLiteral("Options"), OptionsText(v)},
            {QStringLiteral("UserId"), QuotedText(v.userId)},
            {QStringLiteral("SelfTestInterval"), WithUnit(QString::number(v.selfTestHours), MessageText(3))},
            {QStringLiteral("ModelFlags"), ModelFlagsText(s.ModelFlags)},
            {QStringLiteral("SerialNumber"), Quoted(s.SerialNumber, sizeof s.SerialNumber)},
            {QStringLiteral("HardwareVersion"), FormatHardwareVersion(s.HardwareVersion)},
            {QStringLiteral("LifeRemaining"), v.life},
            {QStringLiteral("AlarmTime"), FormatDuration(static_cast<std::int32_t>(s.AlarmTime))},
            {QStringLiteral("LastTestStamp"), StampText(s.LastTestStamp, clock, v.stampLimit, now)},
            {QStringLiteral("TotalAlarmTime"), FormatDuration(static_cast<std::int32_t>(s.TotalAlarmTime))},
            {QStringLiteral("AlarmCount"), v.alarmCount},
            {QStringLiteral("SecondaryCount"), QString::number(s.SecondaryCount)},
            {QStringLiteral("TotalAlarmCount"), v.totalAlarmCount},
            {QStringLiteral("FirmwareVersion"), FormatFirmwareVersion(s.FirmwareVersion)},
            {QStringLiteral("LogoText"), Quoted(s.LogoText, sizeof s.LogoText)},
        });
    const QString sensor = RecordTextBlock(
        QStringLiteral("SensorPage"),
        {
            {QStringLiteral("HighAlarm"), Tenths(v.highAlarm, unit)},
            {QStringLiteral("LowAlarm"), Tenths(v.lowAlarm, unit)},
            {QStringLiteral("CalInterval"), WithUnit(QString::number(v.calIntervalDays), days)},
            {QStringLiteral("BumpInterval"), WithUnit(QString::number(v.bumpIntervalDays), days)},
            {QStringLiteral("SpanGas"), Tenths(v.spanGas, unit)},
            {QStringLiteral("Base"), WithUnit(v.base, unit)},
            {QStringLiteral("MaxReading"), WithUnit(v.maxReading, unit)},
            {QStringLiteral("DeadZone"), WithUnit(v.deadZone, unit)},
            {QStringLiteral("SensorCode"), QStringLiteral("%1 (%2)").arg(p.SensorCode).arg(sensorType)},
            {QStringLiteral("ZeroCount"), v.zeroCount},
            {QStringLiteral("SpanCount"), v.spanCount},
            {QStringLiteral("MinSpanCount"), v.minSpanCount},
            {QStringLiteral("LastCalStamp"), StampText(p.LastCalStamp, clock, v.stampLimit, now)},
            {QStringLiteral("LastBumpStamp"), StampText(p.LastBumpStamp, clock, v.stampLimit, now)},
            {QStringLiteral("Tau"), v.tau},
        });
    return DeviceInfoText(info) + settings + sensor;
}

QString DueDatesText(const DueDates& dates)
{
    const auto text = [](int n) { return MessageText(n); };
    return RecordTextBlock(QStringLiteral("Due"), {
                                                      {QStringLiteral("Calibration"), DueValueText(dates.calibration, text)},
                                                      {QStringLiteral("BumpTest"), DueValueText(dates.bump, text)},
                                                  });
}

namespace {

QJsonObject DueDateJson(const DueDate& due)
{
    const char* status = "not-set";
    switch (due.status) {
    case DueStatus::NotSet: status = "not-set"; break;
    case DueStatus::Unknown: status = "unknown"; break;
    case DueStatus::Overdue: status = "overdue"; break;
    case DueStatus::Soon: status = "soon"; break;
    case DueStatus::Fine: status = "fine"; break;
    }
    const auto when = [](const QDateTime& t, const QString& format) {
        return t.isValid() ? QJsonValue(t.toLocalTime().toString(format)) : QJsonValue(QJsonValue::Null);
    };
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
    for (const BridgePortEntry& e : ports)
        out += QString::number(e.port) + QLatin1Char(' ') + e.device + QLatin1Char('\n');
    return out;
}
