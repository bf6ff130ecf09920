// What assistive technology reads of the settings view's value labels: the
// caption and the value, the value as it is after each Read Device.
#include <cstring>

#include <QAccessible>
#include <QPushButton>

#include "SimDetector.h"
#include "WindowFixture.h"

namespace {

// Each check goes from the simulator's wire page through Read Device to a label, and then to what
// QAccessible reports for that label.
class WindowAccessibleTest : public WindowFixture {
protected:
    // The array type takes exactly ten characters and the literal's terminator, so a shorter
    // serial number must be padded with \0 to fill the ten bytes copied. The page is decoded,
    // changed and encoded again, which keeps its other settings.
    static void SetSerial(SimDetector& sim, const char (&serial)[11], std::uint32_t alarmCount)
    {
        sim.withState([&](SimState& s) {
            SettingsPage settings = SettingsPageFromWire(s.settingsWire);
            std::memcpy(settings.SerialNumber, serial, 10);
            settings.AlarmCount = alarmCount;
            s.settingsWire = EncodeSettingsPage(settings);
        });
    }
    // A missing interface is reported without ending the test, and the empty string returned then
    // fails the caller's comparison with a filled label.
    QString Read(const char* label, QAccessible::Text t)
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(find<QLabel>(label));
        EXPECT_NE(iface, nullptr) << label;
        return iface ? iface->text(t) : QString();
    }
    QString Caption(const char* label) { return text(label).trimmed(); }
};

TEST_F(WindowAccessibleTest, ValueLabelsAreReadWithTheirCaptionAndTheCurrentValue)
{
    SimDetector sim(UnpacedSim());
    SetSerial(sim, "QS0042\0\0\0\0", 3);
    UseOnlyPort(sim.slavePath());
    OpenWindow();

    QTest::mouseClick(find<QPushButton>("UserOptReadDeviceBtn"), Qt::LeftButton);
    ASSERT_TRUE(prompts.asked.empty());

    struct Row {
        const char* label;
        QString caption;
    };
    // Captions are taken from the window's own labels, so the test holds in whichever language is
    // loaded. The alarm values sit in a grid, so their caption joins two labels, the 2_3 or 2_4
    // one first and the 2_1 or 2_2 one after it.
    const Row rows[] = {
        {"UserOptVersionLabel", Caption("UserOptLabel2")},
        {"UserOptSerialLabel", Caption("UserOptLabel3")},
        {"UserOptLifeLabel", Caption("UserOptLabel4")},
        {"UserOptGasTypeLabbel", Caption("UserOptLabel5")},
        {"FactoryOptUnitAlarmTimeLabel", Caption("FactoryOptUnitLabel2_3") + ", " + Caption("FactoryOptUnitLabel2_1")},
        {"FactoryOptUnitTotalAlarmTimeLabel", Caption("FactoryOptUnitLabel2_3") + ", " + Caption("FactoryOptUnitLabel2_2")},
        {"FactoryOptUnitAlarmCountLabel", Caption("FactoryOptUnitLabel2_4") + ", " + Caption("FactoryOptUnitLabel2_1")},
        {"FactoryOptUnitTotalAlarmCountLabel", Caption("FactoryOptUnitLabel2_4") + ", " + Caption("FactoryOptUnitLabel2_2")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const QString value = text(row.label).trimmed();
        // An empty label would equal an empty accessible value, and the comparison below would
        // pass without proving anything.
        ASSERT_FALSE(value.isEmpty());
        ASSERT_FALSE(row.caption.isEmpty());
        EXPECT_EQ(Read(row.label, QAccessible::Name), row.caption + ": " + value);
        EXPECT_EQ(Read(row.label, QAccessible::Value), value);
    }
    // The loop compares the labels with themselves; these two lines tie them to what was put in
    // the simulator.
    EXPECT_EQ(Read("UserOptSerialLabel", QAccessible::Value), QStringLiteral("QS0042"));
    EXPECT_EQ(Read("FactoryOptUnitAlarmCountLabel", QAccessible::Value), QStringLiteral("3"));

    // Another detector: what is read follows. The labels carry no fixed
    // name, so the label announces each new text as a change of its name.
    SetSerial(sim, "QS0777\0\0\0\0", 12);
    QTest::mouseClick(find<QPushButton>("UserOptReadDeviceBtn"), Qt::LeftButton);
    EXPECT_EQ(Read("UserOptSerialLabel", QAccessible::Name), Caption("UserOptLabel3") + ": QS0777");
    EXPECT_EQ(Read("FactoryOptUnitAlarmCountLabel", QAccessible::Value), QStringLiteral("12"));
    for (const Row& row : rows)
        EXPECT_TRUE(find<QLabel>(row.label)->accessibleName().isEmpty()) << row.label;
}

}  // namespace
