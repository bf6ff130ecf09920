// The three records as JSON and as text.
#include <gtest/gtest.h>

#include <cstring>

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include "Languages.h"
#include "MessageTable.h"
#include "RecordFields.h"
#include "RecordJson.h"
#include "Settings.h"

namespace {

// A known page image in wire form: the defaults, then a few fields set to
// values whose byte order and sign show.
struct KnownImage {
    DeviceInfo info{};
    SettingsPage settings{};
    SensorPage sensor{};

    KnownImage()
    {
        const std::uint8_t infoBytes[18] = {1, 0x17, 23, 0, 0x78, 0x56, 0x34, 0x12,
                                            'Q', '1', '2', '3', '4', '5', 0, 'X', 'X', 'X'};
        std::memcpy(&info, infoBytes, sizeof info);

        const PageImage defaults = DefaultPageImage();
        WirePage s = EncodeSettingsPage(defaults.Settings);
        WirePage p = EncodeSensorPage(defaults.Sensor);
        std::memcpy(s.data() + 1, "AB\0CD ", 6);          // user ID cut at its zero byte
        std::memcpy(s.data() + 21, "9876543210", 10);     // serial number filling its field
        const std::uint8_t alarmTime[] = {0x00, 0x01, 0x51, 0x80};  // 86400
        std::memcpy(s.data() + 44, alarmTime, 4);
        s[56] = 0x01;  // AlarmCount 0x0102
        s[57] = 0x02;
        std::memcpy(s.data() + 67, "Acme \x80 Gas", 11);  // logo with the euro sign byte
        s[64] = 23;
        p[20] = 0xFF;  // SpanGas -100
        p[21] = 0x9C;
        p[24] = 0x80;  // MaxReading -32768
        p[25] = 0x00;
        const std::uint8_t cal[] = {0x00, 0x27, 0x8D, 0x00};  // 2592000
        std::memcpy(p.data() + 4, cal, 4);
        settings = SettingsPageFromWire(s);
        sensor = SensorPageFromWire(p);
    }
};

} // namespace

TEST(RecordJson, KeysAndValuesOfAKnownImage)
{
    const KnownImage k;
    const QJsonObject all = ReadResultJson(k.info, k.settings, k.sensor);
    EXPECT_EQ(all.keys(), (QStringList{"DeviceInfo", "SensorPage", "SettingsPage"}));

    struct Case {
        const char* record;
        const char* field;
        QJsonValue expected;
    };
    const Case cases[] = {
        {"DeviceInfo", "ModelCode", 1},
        {"DeviceInfo", "HardwareVersion", 0x17},
        {"DeviceInfo", "LifeCounter", double(0x12345678)},  // little-endian as received
        {"DeviceInfo", "SerialNumber", "Q12345"},
        {"SettingsPage", "UserId", "AB"},
        {"SettingsPage", "SerialNumber", "9876543210"},
        {"SettingsPage", "LifeRemaining", 63072000},
        {"SettingsPage", "AlarmTime", 86400},
        {"SettingsPage", "LastTestStamp", 4294967295.0},
        {"SettingsPage", "AlarmCount", 0x0102},
        {"SettingsPage", "SelfTestInterval", 20},
        {"SettingsPage", "FirmwareVersion", 23},
        {"SettingsPage", "LogoText", QString::fromUtf8("Acme \u20AC Gas")},
        {"SensorPage", "SpanGas", -100},
        {"SensorPage", "MaxReading", -32768},
        {"SensorPage", "CalInterval", 2592000},
        {"SensorPage", "HighAlarm", 150},
        {"SensorPage", "SensorCode", 1},
        {"SensorPage", "LastBumpStamp", 4294967295.0},
        {"SensorPage", "Tau", 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.record) + "." + c.field);
        const QJsonValue v = all.value(c.record).toObject().value(c.field);
        EXPECT_EQ(v.type(), c.expected.type());
        EXPECT_EQ(v, c.expected);
    }

    // The JSON text carries the numbers as numbers and the texts as strings.
    const QByteArray text = QJsonDocument(all).toJson(QJsonDocument::Compact);
    EXPECT_TRUE(text.contains("\"LastTestStamp\":4294967295")) << text.constData();
    EXPECT_TRUE(text.contains("\"SpanGas\":-100")) << text.constData();
    EXPECT_TRUE(text.contains("\"SerialNumber\":\"9876543210\"")) << text.constData();
}

TEST(RecordJson, EachRecordHasExactlyItsNamedFields)
{
    const KnownImage k;
    struct Case {
        QJsonObject object;
        QStringList fields;
        int count;
    };
    const Case cases[] = {
        {DeviceInfoJson(k.info), kDeviceInfoFields, 5},
        {SettingsPageJson(k.settings), kSettingsPageFields, 15},
        {SensorPageJson(k.sensor), kSensorPageFields, 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.fields.size(), c.count);
        const QStringList keys = c.object.keys();
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()), QSet<QString>(c.fields.begin(), c.fields.end()));
    }
}

// The readable text of the records with the shipped English words and the
// built-in sensor types.
class ReadableText : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int n = 1; n <= kMessageCount; ++n)
            SetMessageText(n, BuiltInEnglishText(n));
        SensorTypes = BuiltInSensorTypes();
    }
    void TearDown() override
    {
        ClearMessageTable();
        SensorTypes.clear();
    }
    const QDateTime now{QDate(2024, 3, 5), QTime(14, 7, 9)};

    // "Name" -> value of one record's block of the text.
    static std::vector<std::pair<QString, QString>> Block(const QString& text, const QString& record)
    {
        std::vector<std::pair<QString, QString>> fields;
        bool in = false;
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
            if (!line.startsWith(' ')) {
                in = line == record + ':';
                continue;
            }
            if (in) {
                const qsizetype colon = line.indexOf(':');
                fields.emplace_back(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
            }
        }
        return fields;
    }
    static QString Value(const std::vector<std::pair<QString, QString>>& block, const QString& name)
    {
        for (const auto& [n, v] : block)
            if (n == name)
                return v;
        return QStringLiteral("<missing>");
    }
};

TEST_F(ReadableText, FieldsInLayoutOrderWithTheirValuesAsTheWindowShowsThem)
{
    KnownImage k;
    k.info.LifeCounter = 50000000;
    k.settings.LastTestStamp = 50000000;       // not above the clock
    k.sensor.LastCalStamp = 50000000 + 7200;   // two hours ago
    k.sensor.LastBumpStamp = 50000000 + 86401 * 3;
    k.sensor.CalInterval = 129600;             // 1.5 days: the window rounds halves to even
    k.settings.Options = 0x0F;
    const QString text = ReadResultText(k.info, k.settings, k.sensor, now);

    const struct {
        const char* record;
        const QStringList& fields;
    } records[] = {{"DeviceInfo", kDeviceInfoFields},
                   {"SettingsPage", kSettingsPageFields},
                   {"SensorPage", kSensorPageFields}};
    for (const auto& r : records) {
        QStringList names;
        for (const auto& field : Block(text, r.record))
            names << field.first;
        EXPECT_EQ(names, r.fields) << r.record;
    }

    struct Case {
        const char* record;
        const char* field;
        const char* expected;
    };
    const Case cases[] = {
        {"DeviceInfo", "HardwareVersion", "023"},
        {"DeviceInfo", "FirmwareVersion", "2.3"},
        {"DeviceInfo", "LifeCounter", "50000000 sec"},
        {"DeviceInfo", "SerialNumber", "\"Q12345\""},
        {"SettingsPage", "Options", "Sensor Reading; Hide bump due LED flashing; Enable manual self-test"},
        {"SettingsPage", "UserId", "\"AB\""},
        {"SettingsPage", "SelfTestInterval", "20 hours"},
        {"SettingsPage", "ModelFlags", "standard model"},
        {"SettingsPage", "LifeRemaining", "24 Months 0 Days"},
        {"SettingsPage", "AlarmTime", "24:00:00"},
        {"SettingsPage", "LastTestStamp", "???"},
        {"SettingsPage", "AlarmCount", "258"},
        {"SettingsPage", "FirmwareVersion", "2.3"},
        {"SettingsPage", "LogoText", "\"Acme \u20AC Gas\""},
        {"SensorPage", "HighAlarm", "15.0 ppm"},
        {"SensorPage", "LowAlarm", "10.0 ppm"},
        {"SensorPage", "CalInterval", "2 Days"},
        {"SensorPage", "SpanGas", "-10.0 ppm"},
        {"SensorPage", "MaxReading", "-3276.8 ppm"},
        {"SensorPage", "DeadZone", "1.5 ppm"},
        {"SensorPage", "SensorCode", "1 (H2S)"},
        {"SensorPage", "LastCalStamp", "~ 2.00 hours (2024-03-05 12:07)"},
        {"SensorPage", "LastBumpStamp", "~ 3.00 Days (2024-03-02 14:07)"},
        {"SensorPage", "Tau", "255"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(Block(text, c.record), c.field), QString::fromUtf8(c.expected)) << c.record << '.' << c.field;
}

TEST_F(ReadableText, UnitsAndNamesFollowTheSensorTypeAndTheModel)
{
    KnownImage k;
    k.sensor.SensorCode = 4;  // O2
    k.sensor.HighAlarm = 235;
    k.settings.ModelFlags = kModelFlagOnOff | kModelFlagHibernation;
    QString text = ReadResultText(k.info, k.settings, k.sensor, now);
    EXPECT_EQ(Value(Block(text, "SensorPage"), "HighAlarm"), "23.5 %");
    EXPECT_EQ(Value(Block(text, "SensorPage"), "SensorCode"), "4 (O2)");
    EXPECT_EQ(Value(Block(text, "SettingsPage"), "ModelFlags"), "ON/OFF Model, hibernation supported");
    EXPECT_EQ(Value(Block(text, "SettingsPage"), "LifeRemaining"), "ON/OFF Model");
    // Stamps above the limit never happened.
    EXPECT_EQ(Value(Block(text, "SensorPage"), "LastBumpStamp"), "---");

    k.sensor.SensorCode = 9;  // no sensor type: no unit
    text = ReadResultText(k.info, k.settings, k.sensor, now);
    EXPECT_EQ(Value(Block(text, "SensorPage"), "HighAlarm"), "23.5");
    EXPECT_EQ(Value(Block(text, "SensorPage"), "SensorCode"), "9 (no sensor type has this code)");
}

TEST_F(ReadableText, TextsOfTheDetectorCannotReachTheTerminalRaw)
{
    KnownImage k;
    std::memcpy(k.settings.LogoText, "a\"b\x1b[2Jc\0", 9);
    std::memcpy(k.info.SerialNumber, "X\nY\0", 4);
    const QString text = ReadResultText(k.info, k.settings, k.sensor, now);
    EXPECT_EQ(Value(Block(text, "SettingsPage"), "LogoText"), "\"a\\\"b\\x1b[2Jc\"");
    EXPECT_EQ(Value(Block(text, "DeviceInfo"), "SerialNumber"), "\"X\\x0aY\"");
    EXPECT_FALSE(text.contains(QChar(0x1b)));
}

TEST(RecordJson, TextsStopAtZeroAndUseTheDetectorCodePage)
{
    struct Case {
        QByteArray bytes;
        int max;
        QString text;
    };
    const Case cases[] = {
        {QByteArray("ABC\0DEF", 7), 7, "ABC"},
        {QByteArray("ABCDEFGHIJKL", 12), 10, "ABCDEFGHIJ"},
        {QByteArray("\0ABC", 4), 4, ""},
        {QByteArray("\x80\x9f\xe9\xff", 4), 4, QString::fromUtf8("\u20AC\u0178\u00E9\u00FF")},
        {QByteArray("\x81", 1), 1, QString(QChar(0x81))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(RecordText(c.bytes.constData(), c.max), c.text);
    }
}

TEST(RecordJson, BridgePorts)
{
    const std::vector<BridgePortEntry> ports = {{1, "/dev/ttyUSB0"}, {65, "/dev/pts/3"}};
    EXPECT_EQ(BridgePortsText(ports), "1 /dev/ttyUSB0\n65 /dev/pts/3\n");
    const QJsonArray a = BridgePortsJson(ports);
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[1].toObject().value("Port"), 65);
    EXPECT_EQ(a[1].toObject().value("Device"), "/dev/pts/3");
}
