// The three records as JSON and as text.
#include <gtest/gtest.h>

#include <cstring>

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include "RecordJson.h"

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
        {DeviceInfoJson(k.info), DeviceInfoFields(), 5},
        {SettingsPageJson(k.settings), SettingsPageFields(), 15},
        {SensorPageJson(k.sensor), SensorPageFields(), 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.fields.size(), c.count);
        const QStringList keys = c.object.keys();
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()), QSet<QString>(c.fields.begin(), c.fields.end()));
    }
}

TEST(RecordJson, TextFormListsFieldsInLayoutOrder)
{
    const KnownImage k;
    const QString text = SensorPageText(k.sensor);
    QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + SensorPageFields().size());
    EXPECT_EQ(lines.takeFirst(), "SensorPage:");
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList parts = lines[i].simplified().split(' ');
        ASSERT_EQ(parts.size(), 2) << lines[i].toStdString();
        EXPECT_EQ(parts[0], SensorPageFields()[i] + ':');
    }
    EXPECT_TRUE(text.contains(QRegularExpression("\n  SpanGas: +-100\n")));

    // Texts are quoted; control bytes and quotes cannot reach the terminal raw.
    SettingsPage s = k.settings;
    std::memcpy(s.LogoText, "a\"b\x1b[2Jc\0", 9);
    const QString settingsText = SettingsPageText(s);
    EXPECT_TRUE(settingsText.contains(QRegularExpression("\n  LogoText: +\"a\\\\\"b\\\\x1b\\[2Jc\"\n")))
        << settingsText.toStdString();
    EXPECT_TRUE(settingsText.contains(QRegularExpression("\n  UserId: +\"AB\"\n")));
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
