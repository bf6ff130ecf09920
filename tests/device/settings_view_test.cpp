/*
 * Checks the translation between a stored settings page and the values of the settings view, in
 * both directions. ComposeSettingsView turns a PageImage and a clock value into display values,
 * and CollectSettings turns control values back into a PageImage. The tests change a few fields or
 * inputs and compare the outcome with worked cases; RoundHalfEven, CleanUserId and ElapsedText are
 * also called directly. The texts depend on the shared message table and on SensorTypes, so the
 * fixture fills both before a test and empties them afterwards.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "GlobalUtils.h"
#include "MessageTable.h"
#include "SettingsView.h"

namespace {

class SettingsViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected texts below contain these three words, so a change here must be made there
        // too.
        SetMessageText(1, QStringLiteral("Months"));
        SetMessageText(2, QStringLiteral("Days"));
        SetMessageText(3, QStringLiteral("Hours"));
        SensorTypes = BuiltInSensorTypes();
        image = DefaultPageImage();
    }
    void TearDown() override
    {
        ClearMessageTable();
        SensorTypes.clear();
    }
    PageImage image;
};

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour)
{
    // The halves are exact in binary, so they really are ties; 2.4999 and 2.5001 show that a value
    // just beside a tie goes to its nearest neighbour instead.
    const std::pair<double, std::int64_t> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {6.5, 6}, {-0.5, 0},
                                                     {-1.5, -2}, {2.4999, 2}, {2.5001, 3}, {7.0, 7}};
    for (auto [v, want] : cases)
        EXPECT_EQ(RoundHalfEven(v), want) << v;
}

TEST_F(SettingsViewTest, CalibrationIntervalRoundsDaysHalfToEven)
{
    // In days of 86400 seconds the first three are 1.5, 2.5 and 6.5, which give 2, 2 and 6.
    // Rounding halves up would give 3 and 7 for the last two.
    const std::pair<std::uint32_t, int> cases[] = {{129600, 2}, {216000, 2}, {561600, 6}, {0, 0}, {86400 * 365, 365}};
    for (auto [seconds, days] : cases) {
        image.Sensor.CalInterval = seconds;
        EXPECT_EQ(ComposeSettingsView(image, 0).calIntervalDays, days) << seconds;
    }
}

TEST_F(SettingsViewTest, StoredUserIdIsCleaned)
{
    struct Case {
        // Exactly six bytes with no room for a terminator, so a failure message prints the shown
        // text and not this array.
        char stored[6];
        const char* shown;
    };
    const Case cases[] = {
        {{'A', 'B', 'C', '1', '2', '3'}, "ABC123"},
        {{'A', 'B', '\0', 'X', 'Y', 'Z'}, "AB"},        // up to the first zero byte
        {{'A', '_', 'B', ' ', ' ', ' '}, "A B"},         // underscore becomes a blank
        {{' ', 'a', '-', '9', '*', ' '}, "a-9"},         // lower case kept, ends trimmed
        {{'\xE9', 'X', ' ', ' ', ' ', ' '}, "X"},        // non-ASCII letter is a blank
        {{' ', ' ', ' ', ' ', ' ', ' '}, ""},
    };
    for (const Case& c : cases) {
        std::memcpy(image.Settings.UserId, c.stored, 6);
        EXPECT_EQ(ComposeSettingsView(image, 0).userId, QString::fromLatin1(c.shown)) << c.shown;
        // The helper takes the raw six bytes and must give the same text as the whole view.
        EXPECT_EQ(CleanUserId(c.stored), QString::fromLatin1(c.shown));
    }
}

TEST_F(SettingsViewTest, OptionsByteGivesComboItemAndCheckBoxes)
{
    struct Case {
        std::uint8_t options;
        int item;
        bool hideBump, manual;
    };
    // Bit 0x02 hides the bump LED and bit 0x08 selects the manual self-test; neither affects the
    // item. Bits 0x01 and 0x04 choose it: both give 1, 0x01 alone gives 0, and without 0x01 it is
    // 2 whether 0x04 is set or not. So 0x0F is item 1 with both boxes checked.
    const Case cases[] = {{0x05, 1, false, false}, {0x01, 0, false, false}, {0x04, 2, false, false},
                          {0x00, 2, false, false}, {0x0F, 1, true, true},   {0x0A, 2, true, true},
                          {0x03, 0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        image.Settings.Options = c.options;
        const SettingsViewValues v = ComposeSettingsView(image, 0);
        EXPECT_EQ(v.displayIndex, c.item);
        EXPECT_EQ(v.hideBumpLed, c.hideBump);
        EXPECT_EQ(v.manualSelfTest, c.manual);
    }
}

TEST_F(SettingsViewTest, ElapsedTexts)
{
    const std::uint32_t clock = 1000000;
    struct Case {
        std::uint32_t stamp;
        std::uint32_t limit;
        const char* text;
    };
    // The time shown is the stamp minus the clock. A stamp above the limit gives dashes, and one
    // at or below the clock gives question marks. Up to and including 86400 seconds the unit is
    // hours, up to and including 5184000 (60 days) it is days, and beyond that months. Sixty
    // seconds are 0.0167 hours, shown as 0.02.
    const Case cases[] = {
        {0xFFFFFFFFu, kStampLimitCountdown, "---"},
        {kStampLimitCountdown + 1, kStampLimitCountdown, "---"},
        {clock, kStampLimitCountdown, "???"},
        {clock - 1, kStampLimitCountdown, "???"},
        {clock + 7200, kStampLimitCountdown, " ~ 2.00 Hours"},
        {clock + 86400, kStampLimitCountdown, " ~ 24.00 Hours"},
        {clock + 86401, kStampLimitCountdown, " ~ 1.00 Days"},
        {clock + 5184000, kStampLimitCountdown, " ~ 60.00 Days"},
        {clock + 5184001, kStampLimitCountdown, " ~ 2.00 Months"},   // a month of 30 days here
        {clock + 60, kStampLimitCountdown, " ~ 0.02 Hours"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ElapsedText(c.stamp, clock, c.limit), QString::fromLatin1(c.text)) << c.stamp;
    // A stamp equal to the limit is still a time.
    EXPECT_EQ(ElapsedText(kStampLimitCountdown, kStampLimitCountdown - 3600, kStampLimitCountdown),
              QStringLiteral(" ~ 1.00 Hours"));
}

TEST_F(SettingsViewTest, StampsUseTheLimitOfTheModel)
{
    image.Settings.LastTestStamp = 100000000;  // above the countdown limit, below the ON/OFF one
    // This value lies above both limits, so it stays dashes after the model changes.
    image.Sensor.LastCalStamp = 0xFFFFFFFFu;
    image.Sensor.LastBumpStamp = 100000000 + 7200;
    EXPECT_EQ(ComposeSettingsView(image, 100000000 - 3600).lastTest, QStringLiteral("---"));
    // The flag alone makes the same stamp readable, because it selects the higher limit. The bump
    // stamp is 7200 + 3600 = 10800 seconds above the clock, hence 3.00 hours.
    image.Settings.ModelFlags = kModelFlagOnOff;
    const SettingsViewValues v = ComposeSettingsView(image, 100000000 - 3600);
    EXPECT_EQ(v.stampLimit, kStampLimitOnOff);
    EXPECT_EQ(v.lastTest, QStringLiteral(" ~ 1.00 Hours"));
    EXPECT_EQ(v.lastCal, QStringLiteral("---"));
    EXPECT_EQ(v.lastBump, QStringLiteral(" ~ 3.00 Hours"));
}

TEST_F(SettingsViewTest, LifeText)
{
    // A month here is 2628000 seconds, a twelfth of 365 days, unlike the 30 days of the elapsed
    // texts: 63072000 / 2628000 is exactly 24. A started day counts as a whole one, so 86401
    // seconds are 2 days and a single second past one month is 1 day.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {63072000, "24 Months 0 Days"}, {86401, "0 Months 2 Days"}, {2628001, "1 Months 1 Days"}};
    for (auto [life, text] : cases) {
        image.Settings.LifeRemaining = life;
        EXPECT_EQ(ComposeSettingsView(image, 0).life, QString::fromLatin1(text));
    }
    // The ON/OFF flag replaces the remaining life by a fixed text, even with another flag set and
    // the last life value still in the page.
    image.Settings.ModelFlags = kModelFlagOnOff | kModelFlagHibernation;
    EXPECT_EQ(ComposeSettingsView(image, 0).life, QStringLiteral("ON/OFF Model"));
}

TEST_F(SettingsViewTest, SensorTypeGivesNameAndRangeUnknownCodeNone)
{
    // The index is the position in the list of sensor types, not the code itself: code 2 stands at
    // index 1.
    image.Sensor.SensorCode = 2;
    SettingsViewValues v = ComposeSettingsView(image, 0);
    EXPECT_EQ(v.gasType, QStringLiteral("CO"));
    EXPECT_EQ(v.sensorTypeIndex, 1);
    EXPECT_EQ(v.rangeLow, 0.0);
    EXPECT_EQ(v.rangeHigh, 1000.0);

    image.Sensor.SensorCode = 77;
    v = ComposeSettingsView(image, 0);
    EXPECT_EQ(v.sensorTypeIndex, -1);
    EXPECT_TRUE(v.gasType.isEmpty());
}

TEST_F(SettingsViewTest, DefaultImageFillsEveryControl)
{
    // The zeros written out in the literal let the copy replace the whole field, so nothing of the
    // default is left behind the text.
    std::memcpy(image.Settings.SerialNumber, "AB12\0\0\0\0\0\0", 10);
    // The firmware number is held in tenths, so 23 reads 2.3, while the hardware number is padded
    // to three digits.
    image.Settings.FirmwareVersion = 23;
    image.Settings.HardwareVersion = 7;
    image.Settings.AlarmTime = 65;
    image.Settings.TotalAlarmCount = 4;
    std::memcpy(image.Settings.LogoText, "ORVIK\0\0\0\0\0\0\0\0\0\0\0", 16);
    // Base and span gas are signed tenths: -5 shows as -0.5 and -100 as -10.0.
    image.Sensor.Base = -5;
    image.Sensor.SpanGas = -100;
    const SettingsViewValues v = ComposeSettingsView(image, 0);
    EXPECT_EQ(v.version, QStringLiteral("  FW = 2.3,    HW = 007"));
    EXPECT_EQ(v.serial, QStringLiteral("AB12"));
    EXPECT_EQ(v.gasType, QStringLiteral("H2S"));
    // The alarms, like the other values not set above, come from DefaultPageImage.
    EXPECT_DOUBLE_EQ(v.highAlarm, 15.0);
    EXPECT_DOUBLE_EQ(v.lowAlarm, 10.0);
    EXPECT_EQ(v.selfTestHours, 20);
    EXPECT_EQ(v.displayIndex, 0);
    EXPECT_EQ(v.alarmTime, QStringLiteral("65"));
    EXPECT_EQ(v.totalAlarmCount, QStringLiteral("4"));
    EXPECT_EQ(v.logo, QStringLiteral("ORVIK"));
    EXPECT_DOUBLE_EQ(v.spanGas, -10.0);
    EXPECT_EQ(v.maxReading, QStringLiteral("100.0"));
    EXPECT_EQ(v.base, QStringLiteral("-0.5"));
    EXPECT_EQ(v.deadZone, QStringLiteral("1.5"));
    EXPECT_EQ(v.zeroCount, QStringLiteral("819"));
    EXPECT_EQ(v.tau, QStringLiteral("255"));
    EXPECT_EQ(v.lastTest, QStringLiteral("---"));
}

TEST_F(SettingsViewTest, FullTextFieldsHaveNoTerminator)
{
    // Both texts fill their fields to the last byte. Reading must stop at the field's length,
    // since a search for a zero byte would run on into whatever follows.
    std::memcpy(image.Settings.SerialNumber, "0123456789", 10);
    std::memcpy(image.Settings.LogoText, "ABCDEFGHIJKLMNOP", 16);
    const SettingsViewValues v = ComposeSettingsView(image, 0);
    EXPECT_EQ(v.serial, QStringLiteral("0123456789"));
    EXPECT_EQ(v.logo, QStringLiteral("ABCDEFGHIJKLMNOP"));
}

TEST_F(SettingsViewTest, CollectSettingsBuildsFromTheDefaults)
{
    SettingsInput in;
    in.hideBumpLed = true;
    in.manualSelfTest = true;
    in.displayIndex = 1;
    in.userId = QStringLiteral("AB12");
    // Hours and days are cut to whole numbers, so 24.9 gives 24, 30.7 gives 30 and 2.9 gives 2.
    // Alarms and span gas are scaled to tenths and rounded.
    in.selfTestHours = 24.9;
    in.highAlarm = 12.3;
    in.lowAlarm = 0.25;  // 2.5 tenths: halves to even
    in.calIntervalDays = 30.7;
    in.bumpIntervalDays = 2.9;
    in.spanGas = 50.5;
    in.logo = QStringLiteral("LOGO");
    const PageImage got = CollectSettings(in);

    PageImage want = DefaultPageImage();
    // 2 hides the bump LED, 8 is the manual self-test and 5 stands for display item 1.
    want.Settings.Options = 2 + 8 + 5;
    std::memcpy(want.Settings.UserId, "AB12  ", 6);
    want.Settings.SelfTestInterval = 24;
    std::memcpy(want.Settings.LogoText, "LOGO\0\0\0\0\0\0\0\0\0\0\0\0", 16);
    want.Sensor.HighAlarm = 123;
    want.Sensor.LowAlarm = 2;
    // The calibration interval is stored in seconds but the bump interval in days, so the two must
    // not be handled alike.
    want.Sensor.CalInterval = 30 * 86400;
    want.Sensor.BumpInterval = 2;
    want.Sensor.SpanGas = 505;
    // Every other byte keeps its default.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
}

TEST_F(SettingsViewTest, CollectOptionsAndUserIdCases)
{
    // Item 2 is written as 0, although reading also accepts 0x04 for it.
    const std::pair<int, std::uint8_t> combos[] = {{0, 1}, {1, 5}, {2, 0}};
    for (auto [item, options] : combos) {
        SettingsInput in;
        in.displayIndex = item;
        EXPECT_EQ(CollectSettings(in).Settings.Options, options) << item;
    }
    // The stored id is padded with blanks or cut to six characters. Lower case and underscore
    // become blanks here, whereas reading a stored page keeps lower case.
    const std::pair<const char*, const char*> ids[] = {
        {"AB12", "AB12  "}, {"", "      "}, {"ABCDEFGH", "ABCDEF"}, {"a_-9", "  -9  "}, {"X Y", "X Y   "}};
    for (auto [edit, stored] : ids) {
        SettingsInput in;
        in.userId = QString::fromLatin1(edit);
        const PageImage p = CollectSettings(in);
        EXPECT_EQ(QByteArray(p.Settings.UserId, 6), QByteArray(stored)) << edit;
    }
}

// The inputs are whole days and hours or have one decimal, so the stored units hold them without
// loss: 99.9 becomes 999 tenths and comes back as 99.9.
TEST_F(SettingsViewTest, CollectedPageShowsTheSameValuesAgain)
{
    SettingsInput in;
    in.displayIndex = 2;
    in.userId = QStringLiteral("Q-7");
    in.selfTestHours = 168;
    in.highAlarm = 99.9;
    in.lowAlarm = 0.1;
    in.calIntervalDays = 365;
    in.bumpIntervalDays = 365;
    in.spanGas = 100.0;
    const SettingsViewValues v = ComposeSettingsView(CollectSettings(in), 0);
    EXPECT_EQ(v.displayIndex, 2);
    EXPECT_EQ(v.userId, QStringLiteral("Q-7"));
    EXPECT_EQ(v.selfTestHours, 168);
    EXPECT_DOUBLE_EQ(v.highAlarm, 99.9);
    EXPECT_DOUBLE_EQ(v.lowAlarm, 0.1);
    EXPECT_EQ(v.calIntervalDays, 365);
    EXPECT_EQ(v.bumpIntervalDays, 365);
    EXPECT_DOUBLE_EQ(v.spanGas, 100.0);
}

// Values are clamped to the range of the stored field. A span gas of -5000.0 is -50000 tenths,
// which would wrap to 15536 in 16 bits but must become -32768; 300 hours would wrap to 44 in a
// byte but must become 255.
TEST_F(SettingsViewTest, OutOfRangeControlValuesDoNotWrap)
{
    SettingsInput in;
    in.highAlarm = -1.0;
    in.lowAlarm = 1e9;
    in.spanGas = -5000.0;
    in.selfTestHours = 300;
    const PageImage p = CollectSettings(in);
    EXPECT_EQ(p.Sensor.HighAlarm, 0);
    EXPECT_EQ(p.Sensor.LowAlarm, 65535);
    EXPECT_EQ(p.Sensor.SpanGas, -32768);
    EXPECT_EQ(p.Settings.SelfTestInterval, 255);
}

}  // namespace
