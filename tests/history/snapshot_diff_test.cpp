// Two snapshots compared field by field, as diff and restore show them.
#include <gtest/gtest.h>

#include <cstring>

#include "ConfigFile.h"
#include "HistorySamples.h"
#include "MessageTable.h"
#include "Settings.h"
#include "SnapshotDiff.h"

namespace {

class SnapshotDiffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageText(2, QStringLiteral("Days"));
        SetMessageText(3, QStringLiteral("Hours"));
        SetMessageText(9, QStringLiteral("s"));
        SetMessageText(213, QStringLiteral("Sensor/Life Remaining"));
        SetMessageText(214, QStringLiteral("Sensor Reading"));
        SensorTypes = BuiltInSensorTypes();
    }

    static PageImage Pages(const QString& serial)
    {
        PageImage p = DefaultPageImage();
        const QByteArray bytes = serial.toLatin1();
        std::memcpy(p.Settings.SerialNumber, bytes.constData(), std::size_t(bytes.size()));
        std::memcpy(p.Settings.UserId, "TECH01", 6);
        return p;
    }
    static SnapshotAt At(const PageImage& p, std::uint32_t clock, qint64 ms = 1'700'000'000'000)
    {
        DeviceInfo info = history_samples::Identity(QString::fromLatin1(p.Settings.SerialNumber, 10));
        info.LifeCounter = clock;
        return {HistorySnapshot::Of(&info, &p.Settings, &p.Sensor), QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)};
    }
    static QStringList Fields(const std::vector<SnapshotDiffRow>& rows)
    {
        QStringList out;
        for (const SnapshotDiffRow& r : rows)
            out << r.record + QLatin1Char('.') + r.field;
        return out;
    }
};

TEST_F(SnapshotDiffTest, ShowsTheFieldsThatDifferWithTheirUnitsAndWords)
{
    const PageImage old = Pages(QStringLiteral("QA7731K02"));
    PageImage now = old;
    now.Sensor.HighAlarm = 200;
    now.Sensor.CalInterval = 90 * 86400;
    now.Settings.Options = 5;
    std::memcpy(now.Settings.UserId, "WRONG ", 6);

    const auto rows = DiffSnapshots(At(old, 40'000'000), At(now, 39'990'000));
    EXPECT_EQ(Fields(rows), (QStringList{"DeviceInfo.LifeCounter", "SettingsPage.Options", "SettingsPage.UserId",
                                         "SensorPage.HighAlarm", "SensorPage.CalInterval"}));
    const auto row = [&](const QString& field) {
        for (const SnapshotDiffRow& r : rows)
            if (r.field == field)
                return r;
        return SnapshotDiffRow{};
    };
    EXPECT_EQ(row("HighAlarm"), (SnapshotDiffRow{"SensorPage", "HighAlarm", "ppm", "15.0", "20.0"}));
    EXPECT_EQ(row("CalInterval"), (SnapshotDiffRow{"SensorPage", "CalInterval", "Days", "0", "90"}));
    EXPECT_EQ(row("Options").before, QStringLiteral("Sensor/Life Remaining"));
    EXPECT_EQ(row("Options").after, QStringLiteral("Sensor Reading"));
    EXPECT_EQ(row("UserId").after, QStringLiteral("\"WRONG\""));

    EXPECT_TRUE(DiffSnapshots(At(old, 40'000'000), At(old, 40'000'000)).empty());
}

// A restore writes back neither identity nor counters nor stamps, and shows
// the bytes it writes that no field names.
TEST_F(SnapshotDiffTest, TheRestoredScopeLeavesIdentityCountersAndStampsOut)
{
    const PageImage old = Pages(QStringLiteral("QA7731K02"));
    PageImage now = Pages(QStringLiteral("QB0000001"));
    now.Settings.AlarmCount = 7;
    now.Sensor.LastCalStamp = 41'000'000;
    now.Sensor.ZeroCount = 900;
    now.Settings.Reserved16 = 0x1234;
    now.Sensor.Table1[3] = 9;
    now.Sensor.LowAlarm = 50;

    const auto restored = DiffSnapshots(At(old, 40'000'000), At(now, 39'000'000), SnapshotDiffScope::Restored);
    EXPECT_EQ(Fields(restored), (QStringList{"SettingsPage.bytes 8-19", "SensorPage.LowAlarm", "SensorPage.bytes 29-52"}));
    EXPECT_EQ(restored.front().before, QStringLiteral("00 00 00 00 00 00 00 00 08 0C 2D 0B"));
    EXPECT_EQ(restored.front().after, QStringLiteral("00 00 00 00 00 00 00 00 34 12 2D 0B"));

    const auto everything = DiffSnapshots(At(old, 40'000'000), At(now, 39'000'000));
    for (const char* field : {"DeviceInfo.LifeCounter", "DeviceInfo.SerialNumber", "SettingsPage.SerialNumber",
                              "SettingsPage.AlarmCount", "SensorPage.ZeroCount", "SensorPage.LastCalStamp"})
        EXPECT_TRUE(Fields(everything).contains(QLatin1String(field))) << field;
}

// A different sensor type changes the unit: each value then carries its own.
TEST_F(SnapshotDiffTest, ValuesOfDifferentSensorTypesCarryTheirOwnUnits)
{
    const PageImage old = Pages(QStringLiteral("QA7731K02"));
    PageImage now = old;
    now.Sensor.SensorCode = 4;
    now.Sensor.HighAlarm = 230;
    const auto rows = DiffSnapshots(At(old, 1), At(now, 1), SnapshotDiffScope::Restored);
    ASSERT_EQ(Fields(rows), (QStringList{"SensorPage.HighAlarm", "SensorPage.SensorCode"}));
    EXPECT_EQ(rows[0].unit, QString());
    EXPECT_EQ(rows[0].before, QStringLiteral("15.0 ppm"));
    EXPECT_EQ(rows[0].after, QStringLiteral("23.0 %"));
    EXPECT_EQ(rows[1].after, QStringLiteral("4 (O2)"));
}

TEST_F(SnapshotDiffTest, APartOnlyOneSnapshotHoldsIsLeftOut)
{
    PageImage p = Pages(QStringLiteral("QA7731K02"));
    SnapshotAt pagesOnly = At(p, 1);
    pagesOnly.snapshot.identity.clear();
    p.Sensor.HighAlarm = 160;
    SnapshotAt noSensor = At(p, 2);
    noSensor.snapshot.sensor.clear();
    EXPECT_TRUE(DiffSnapshots(pagesOnly, noSensor).empty());
}

TEST(RestoredImage, TakesTheRestoredBytesFromTheSnapshotAndTheRestFromTheDetector)
{
    PageImage snapshot = DefaultPageImage();
    PageImage detector = DefaultPageImage();
    auto* s = reinterpret_cast<unsigned char*>(&snapshot);
    auto* d = reinterpret_cast<unsigned char*>(&detector);
    for (int i = 0; i < kConfigFileSize; ++i) {
        s[i] = 0xA5;
        d[i] = 0x5A;
    }
    const PageImage out = ComposeRestoredImage(snapshot, detector);
    const auto* o = reinterpret_cast<const unsigned char*>(&out);
    QString fromSnapshot;
    for (int i = 0; i < kConfigFileSize; ++i)
        fromSnapshot += o[i] == 0xA5 ? QLatin1Char('S') : QLatin1Char('d');
    // Settings 0-20 and 32, the logo at 67-82; sensor 0-52.
    const QString expected = QString(21, 'S') + QString(11, 'd') + QString(1, 'S') + QString(34, 'd') + QString(16, 'S')
                             + QString(45, 'd') + QString(53, 'S') + QString(75, 'd');
    EXPECT_EQ(fromSnapshot, expected);
    // Onto another detector its user ID (1-6) and logo stay too.
    const PageImage other = ComposeRestoredImage(snapshot, detector, RestoreTarget::OtherDetector);
    const auto* t = reinterpret_cast<const unsigned char*>(&other);
    QString kept;
    for (int i = 0; i < kConfigFileSize; ++i)
        kept += t[i] == 0xA5 ? QLatin1Char('S') : QLatin1Char('d');
    QString expectedOther = expected;
    expectedOther.replace(1, 6, QString(6, 'd')).replace(67, 16, QString(16, 'd'));
    EXPECT_EQ(kept, expectedOther);
    EXPECT_EQ(ConfigFileFromPages(out), QByteArray(reinterpret_cast<const char*>(&out), kConfigFileSize));
}

}  // namespace
