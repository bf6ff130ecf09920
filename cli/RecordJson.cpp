#include "RecordJson.h"

#include <algorithm>

#include <QJsonValue>

namespace {

// Windows-1252 characters of the bytes 0x80-0x9F; the five unassigned bytes
// keep their own code point, as the system's conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

const QStringList kDeviceInfoFields = {
    QStringLiteral("ModelCode"), QStringLiteral("HardwareVersion"), QStringLiteral("FirmwareVersion"),
    QStringLiteral("LifeCounter"), QStringLiteral("SerialNumber"),
};

const QStringList kSettingsPageFields = {
    QStringLiteral("Options"), QStringLiteral("UserId"), QStringLiteral("SelfTestInterval"),
    QStringLiteral("ModelFlags"), QStringLiteral("SerialNumber"), QStringLiteral("HardwareVersion"),
    QStringLiteral("LifeRemaining"), QStringLiteral("AlarmTime"), QStringLiteral("LastTestStamp"),
    QStringLiteral("TotalAlarmTime"), QStringLiteral("AlarmCount"), QStringLiteral("SecondaryCount"),
    QStringLiteral("TotalAlarmCount"), QStringLiteral("FirmwareVersion"), QStringLiteral("LogoText"),
};

const QStringList kSensorPageFields = {
    QStringLiteral("HighAlarm"), QStringLiteral("LowAlarm"), QStringLiteral("CalInterval"),
    QStringLiteral("BumpInterval"), QStringLiteral("SpanGas"), QStringLiteral("Base"),
    QStringLiteral("MaxReading"), QStringLiteral("DeadZone"), QStringLiteral("SensorCode"),
    QStringLiteral("ZeroCount"), QStringLiteral("SpanCount"), QStringLiteral("MinSpanCount"),
    QStringLiteral("LastCalStamp"), QStringLiteral("LastBumpStamp"), QStringLiteral("Tau"),
};

// JSON numbers are doubles, which hold every 32-bit value exactly.
QJsonValue Num(qint64 v)
{
    return QJsonValue(static_cast<double>(v));
}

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

QString ValueText(const QJsonValue& v)
{
    if (v.isString())
        return QuotedText(v.toString());
    return QString::number(static_cast<qint64>(v.toDouble()));
}

} // namespace

QString RecordText(const char* bytes, int maxLength)
{
    QString text;
    for (int i = 0; i < maxLength; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0)
            break;
        if (b >= 0x80 && b < 0xA0)
            text += QChar(kCp1252High[b - 0x80]);
        else
            text += QChar(static_cast<char16_t>(b));
    }
    return text;
}

const QStringList& DeviceInfoFields() { return kDeviceInfoFields; }
const QStringList& SettingsPageFields() { return kSettingsPageFields; }
const QStringList& SensorPageFields() { return kSensorPageFields; }

QJsonObject DeviceInfoJson(const DeviceInfo& info)
{
    QJsonObject o;
    o.insert(QStringLiteral("ModelCode"), Num(info.ModelCode));
    o.insert(QStringLiteral("HardwareVersion"), Num(info.HardwareVersion));
    o.insert(QStringLiteral("FirmwareVersion"), Num(info.FirmwareVersion));
    o.insert(QStringLiteral("LifeCounter"), Num(info.LifeCounter));
    o.insert(QStringLiteral("SerialNumber"), RecordText(info.SerialNumber, sizeof info.SerialNumber));
    return o;
}

QJsonObject SettingsPageJson(const SettingsPage& p)
{
    QJsonObject o;
    o.insert(QStringLiteral("Options"), Num(p.Options));
    o.insert(QStringLiteral("UserId"), RecordText(p.UserId, sizeof p.UserId));
    o.insert(QStringLiteral("SelfTestInterval"), Num(p.SelfTestInterval));
    o.insert(QStringLiteral("ModelFlags"), Num(p.ModelFlags));
    o.insert(QStringLiteral("SerialNumber"), RecordText(p.SerialNumber, sizeof p.SerialNumber));
    o.insert(QStringLiteral("HardwareVersion"), Num(p.HardwareVersion));
    o.insert(QStringLiteral("LifeRemaining"), Num(p.LifeRemaining));
    o.insert(QStringLiteral("AlarmTime"), Num(p.AlarmTime));
    o.insert(QStringLiteral("LastTestStamp"), Num(p.LastTestStamp));
    o.insert(QStringLiteral("TotalAlarmTime"), Num(p.TotalAlarmTime));
    o.insert(QStringLiteral("AlarmCount"), Num(p.AlarmCount));
    o.insert(QStringLiteral("SecondaryCount"), Num(p.SecondaryCount));
    o.insert(QStringLiteral("TotalAlarmCount"), Num(p.TotalAlarmCount));
    o.insert(QStringLiteral("FirmwareVersion"), Num(p.FirmwareVersion));
    o.insert(QStringLiteral("LogoText"), RecordText(p.LogoText, sizeof p.LogoText));
    return o;
}

QJsonObject SensorPageJson(const SensorPage& p)
{
    QJsonObject o;
    o.insert(QStringLiteral("HighAlarm"), Num(p.HighAlarm));
    o.insert(QStringLiteral("LowAlarm"), Num(p.LowAlarm));
    o.insert(QStringLiteral("CalInterval"), Num(p.CalInterval));
    o.insert(QStringLiteral("BumpInterval"), Num(p.BumpInterval));
    o.insert(QStringLiteral("SpanGas"), Num(p.SpanGas));
    o.insert(QStringLiteral("Base"), Num(p.Base));
    o.insert(QStringLiteral("MaxReading"), Num(p.MaxReading));
    o.insert(QStringLiteral("DeadZone"), Num(p.DeadZone));
    o.insert(QStringLiteral("SensorCode"), Num(p.SensorCode));
    o.insert(QStringLiteral("ZeroCount"), Num(p.ZeroCount));
    o.insert(QStringLiteral("SpanCount"), Num(p.SpanCount));
    o.insert(QStringLiteral("MinSpanCount"), Num(p.MinSpanCount));
    o.insert(QStringLiteral("LastCalStamp"), Num(p.LastCalStamp));
    o.insert(QStringLiteral("LastBumpStamp"), Num(p.LastBumpStamp));
    o.insert(QStringLiteral("Tau"), Num(p.Tau));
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

QString RecordTextBlock(const QString& recordName, const QJsonObject& fields, const QStringList& order)
{
    int width = 0;
    for (const QString& name : order)
        width = std::max(width, static_cast<int>(name.size()));
    QString out = recordName + QStringLiteral(":\n");
    for (const QString& name : order) {
        out += QStringLiteral("  ") + (name + QLatin1Char(':')).leftJustified(width + 2)
               + ValueText(fields.value(name)) + QLatin1Char('\n');
    }
    return out;
}

QString DeviceInfoText(const DeviceInfo& info)
{
    return RecordTextBlock(QStringLiteral("DeviceInfo"), DeviceInfoJson(info), kDeviceInfoFields);
}

QString SettingsPageText(const SettingsPage& page)
{
    return RecordTextBlock(QStringLiteral("SettingsPage"), SettingsPageJson(page), kSettingsPageFields);
}

QString SensorPageText(const SensorPage& page)
{
    return RecordTextBlock(QStringLiteral("SensorPage"), SensorPageJson(page), kSensorPageFields);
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
