// Write Device's fields set by name: the values read shows, the window's
// limits and its collection of the values into the pages.
#include <gtest/gtest.h>

#include "MessageTable.h"
#include "Settings.h"
#include "SettingsAssign.h"

namespace {

// Runs field assignments such as "HighAlarm=20.5" against a page image held in memory, with no
// device attached. SetUp fills the message table and the global SensorTypes first, because the
// option names, the refusal text and the alarm ranges expected below come from them. Each test
// starts from DefaultPageImage, sets the fields it cares about and passes the words through Apply.
class SettingsAssignTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageText(213, QStringLiteral("Sensor/Life Remaining"));
        SetMessageText(214, QStringLiteral("Sensor Reading"));
        SetMessageText(215, QStringLiteral("Life Remaining"));
        SetMessageText(216, QStringLiteral("Hide bump due LED flashing"));
        SetMessageText(290, QStringLiteral("Enable manual self-test"));
        SetMessageText(503, QStringLiteral("The low alarm is higher than the high alarm."));
        SensorTypes = BuiltInSensorTypes();
    }

    // The pages with the words applied; the error when refused.
    static QString Apply(const QStringList& words, PageImage& pages)
    {
        QString error;
        const auto assignments = ParseSettingsAssignments(words, &error);
        // A parse error returns before the pages are touched. An empty result means success, which
        // is why callers compare with QString().
        if (!error.isEmpty())
            return error;
        ApplySettingsAssignments(assignments, pages, &error);
        return error;
    }
};

TEST_F(SettingsAssignTest, OptionsAsReadShowsThemOrAsTheByte)
{
    // Each text stands for a bit sum: "Sensor/Life Remaining" is 1, "Sensor Reading" 5, "Life
    // Remaining" 0, the bump text 2 and the self-test text 8. The longest accepted line therefore
    // gives 5 + 8 + 2 = 15. Case is ignored, and a repeated item is refused rather than merged.
    const struct {
        const char* value;
        int options;  // -1: refused
    } cases[] = {
        {"Sensor/Life Remaining", 1},
        {"sensor reading", 5},
        {"Life Remaining; Enable manual self-test", 8},
        {"Sensor Reading; Enable manual self-test; Hide bump due LED flashing", 15},
        {"3", 3},
        {"4", -1},  // bit 2 without bit 0: no item of the window's list
        {"16", -1},
        {"Sensor Reading; Sensor Reading", -1},
        {"Life Remaining; Hide bump due LED flashing; Hide bump due LED flashing", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        PageImage pages = DefaultPageImage();
        // Starting from zero, bits found afterwards can only come from the assignment.
        pages.Settings.Options = 0;
        const QString error = Apply({QStringLiteral("Options=") + QLatin1String(c.value)}, pages);
        if (c.options < 0) {
            EXPECT_TRUE(error.startsWith("Options must be")) << error.toStdString();
        } else {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(pages.Settings.Options, c.options);
        }
    }
}

TEST_F(SettingsAssignTest, OnlyTheNamedFieldsChangeAsTheWindowCollectsThem)
{
    PageImage pages = DefaultPageImage();
    pages.Sensor.CalInterval = 129'600;  // a day and a half: the window would write 2 days
    pages.Sensor.LowAlarm = 50;
    std::memcpy(pages.Settings.UserId, "OLD   ", 6);
    const PageImage before = pages;

    // Field names match in any case. The user id is upper-cased and padded with blanks to its six
    // bytes, and the alarm level is stored in tenths, so 20.5 becomes 205.
    EXPECT_EQ(Apply({"userid=ab-1", "HighAlarm=20.5", "BumpInterval=30"}, pages), QString());
    EXPECT_EQ(QByteArray(pages.Settings.UserId, 6), QByteArray("AB-1  "));
    EXPECT_EQ(pages.Sensor.HighAlarm, 205);
    EXPECT_EQ(pages.Sensor.BumpInterval, 30);
    EXPECT_EQ(pages.Sensor.CalInterval, 129'600u);
    EXPECT_EQ(pages.Sensor.LowAlarm, 50);
    EXPECT_EQ(pages.Settings.Options, before.Settings.Options);

    EXPECT_EQ(Apply({"CalInterval=90", "SelfTestInterval=168"}, pages), QString());
    // The calibration interval is given in days and stored in seconds: 90 becomes 7,776,000. The
    // self-test interval is stored as given.
    EXPECT_EQ(pages.Sensor.CalInterval, 90u * 86'400u);
    EXPECT_EQ(pages.Settings.SelfTestInterval, 168);
}

TEST_F(SettingsAssignTest, AlarmLevelsTakeTheSensorTypesRangeAndOrder)
{
    PageImage oxygen = DefaultPageImage();
    oxygen.Sensor.SensorCode = 4;  // O2: 0 to 30 %
    oxygen.Sensor.HighAlarm = 230;
    oxygen.Sensor.LowAlarm = 195;
    const PageImage before = oxygen;
    EXPECT_EQ(Apply({"HighAlarm=30.1"}, oxygen), QStringLiteral("HighAlarm must be from 0.0 to 30.0 % for O2, got: 30.1"));
    // 23.1 is inside the O2 range but becomes 231, above the high alarm of 230. The first 44
    // characters are exactly the table's message 503; text after them is not compared.
    EXPECT_EQ(Apply({"LowAlarm=23.1"}, oxygen).left(44), QStringLiteral("The low alarm is higher than the high alarm."));
    EXPECT_EQ(std::memcmp(&oxygen, &before, sizeof oxygen), 0) << "a refused set changes nothing";
    EXPECT_EQ(Apply({"HighAlarm=30.0", "LowAlarm=30"}, oxygen), QString()) << "equal levels pass";

    PageImage unknown = DefaultPageImage();
    // No built-in type has code 99, so the range falls back to 0 to 100 and the message names
    // neither unit nor sensor.
    unknown.Sensor.SensorCode = 99;
    EXPECT_EQ(Apply({"HighAlarm=100.1"}, unknown), QStringLiteral("HighAlarm must be from 0.0 to 100.0, got: 100.1"));
}

}  // namespace
