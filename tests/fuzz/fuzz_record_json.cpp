// The records as JSON and as text, as lumaro-cli prints them. Input: the
// identity block (18 bytes), the settings page and the sensor page (128 bytes
// each, in-memory form), and a flag byte (bit 0 German texts), zero where the
// input is shorter.
//
// Properties: the JSON is valid and parses back; every number of a record
// reads back as the record's field, every text as the field's bytes up to the
// first zero byte in the detector's code page; the text form holds no control
// character but its line ends, whatever bytes the detector's texts hold, and
// one line per field.
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include "FuzzSupport.h"
#include "RecordJson.h"
#include "Settings.h"

namespace {

// The fields each record names, as checked one by one below.
constexpr qsizetype kDeviceInfoFields = 5, kSettingsPageFields = 15, kSensorPageFields = 15;

void Number(const QJsonObject& o, const char* name, double want)
{
    const QJsonValue v = o.value(QLatin1String(name));
    FUZZ_CHECK(v.isDouble() && v.toDouble() == want, std::string(name) + " reads back as " + std::to_string(want));
}

void Text(const QJsonObject& o, const char* name, const char* bytes, int size)
{
    const QJsonValue v = o.value(QLatin1String(name));
    int n = 0;
    while (n < size && bytes[n] != 0)
        ++n;
    const QString want = DecodeWindows1252(QByteArray(bytes, n));
    FUZZ_CHECK(v.isString() && v.toString() == want, std::string(name) + " reads back as the detector's text");
}

void CheckJson(const DeviceInfo& info, const SettingsPage& s, const SensorPage& p)
{
    const QByteArray json = QJsonDocument(ReadResultJson(info, s, p)).toJson(QJsonDocument::Compact);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError && doc.isObject(), "the JSON parses: " + Show(json));

    const QJsonObject i = doc.object().value(QStringLiteral("DeviceInfo")).toObject();
    Number(i, "ModelCode", info.ModelCode);
    Number(i, "HardwareVersion", info.HardwareVersion);
    Number(i, "FirmwareVersion", info.FirmwareVersion);
    Number(i, "LifeCounter", info.LifeCounter);
    Text(i, "SerialNumber", info.SerialNumber, 10);

    const QJsonObject o = doc.object().value(QStringLiteral("SettingsPage")).toObject();
    Number(o, "Options", s.Options);
    Text(o, "UserId", s.UserId, 6);
    Number(o, "SelfTestInterval", s.SelfTestInterval);
    Number(o, "ModelFlags", s.ModelFlags);
    Text(o, "SerialNumber", s.SerialNumber, 10);
    Number(o, "HardwareVersion", s.HardwareVersion);
    Number(o, "LifeRemaining", s.LifeRemaining);
    Number(o, "AlarmTime", s.AlarmTime);
    Number(o, "LastTestStamp", s.LastTestStamp);
    Number(o, "TotalAlarmTime", s.TotalAlarmTime);
    Number(o, "AlarmCount", s.AlarmCount);
    Number(o, "SecondaryCount", s.SecondaryCount);
    Number(o, "TotalAlarmCount", s.TotalAlarmCount);
    Number(o, "FirmwareVersion", s.FirmwareVersion);
    Text(o, "LogoText", s.LogoText, 16);

    const QJsonObject n = doc.object().value(QStringLiteral("SensorPage")).toObject();
    Number(n, "HighAlarm", p.HighAlarm);
    Number(n, "LowAlarm", p.LowAlarm);
    Number(n, "CalInterval", p.CalInterval);
    Number(n, "BumpInterval", p.BumpInterval);
    Number(n, "SpanGas", p.SpanGas);
    Number(n, "Base", p.Base);
    Number(n, "MaxReading", p.MaxReading);
    Number(n, "DeadZone", p.DeadZone);
    Number(n, "SensorCode", p.SensorCode);
    Number(n, "ZeroCount", p.ZeroCount);
    Number(n, "SpanCount", p.SpanCount);
    Number(n, "MinSpanCount", p.MinSpanCount);
    Number(n, "LastCalStamp", p.LastCalStamp);
    Number(n, "LastBumpStamp", p.LastBumpStamp);
    Number(n, "Tau", p.Tau);

    FUZZ_CHECK(i.keys().size() == kDeviceInfoFields && o.keys().size() == kSettingsPageFields &&
                   n.keys().size() == kSensorPageFields,
               "each record has its fields and no others");
}

void CheckText(const DeviceInfo& info, const SettingsPage& s, const SensorPage& p, const QDateTime& now)
{
    const QString text = ReadResultText(info, s, p, now);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        FUZZ_CHECK(u == '\n' || !(u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029),
                   "the text holds no control character: " + Show(text));
    }
    const qsizetype fields = kDeviceInfoFields + kSettingsPageFields + kSensorPageFields;
    FUZZ_CHECK(text.count(QLatin1Char('\n')) == fields + 3, "one line per field and per record name");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("TZ", "UTC");
    SensorTypes = BuiltInSensorTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DeviceInfo info;
    SettingsPage settings;
    SensorPage sensor;
    std::uint8_t flags;
    CopyPadded(&info, sizeof info, data, size, 0);
    CopyPadded(&settings, sizeof settings, data, size, 18);
    CopyPadded(&sensor, sizeof sensor, data, size, 146);
    CopyPadded(&flags, 1, data, size, 274);
    UseShippedTexts(flags & 1);

    CheckJson(info, settings, sensor);
    CheckText(info, settings, sensor, QDateTime(QDate(2024, 3, 14), QTime(9, 26, 53), Qt::UTC));
    return 0;
}
