// The main window's device operations against a simulated detector on a fresh
// pseudo-terminal: Read Device, Write Device, their refusals and failures.
#include <algorithm>
#include <chrono>
#include <cstring>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "ResultReport.h"
#include "SimDetector.h"
#include "WindowFixture.h"

namespace {

const QString CR = QStringLiteral("\r");
QString T(int n) { return MessageText(n); }

class WindowDeviceTest : public WindowFixture {
protected:
    // Puts both pages of image into the detector's state.
    static void SetPages(SimDetector& sim, const std::function<void(SettingsPage&, SensorPage&)>& edit)
    {
        sim.withState([&](SimState& s) {
            SettingsPage settings = SettingsPageFromWire(s.settingsWire);
            SensorPage sensor = SensorPageFromWire(s.sensorWire);
            edit(settings, sensor);
            s.settingsWire = EncodeSettingsPage(settings);
            s.sensorWire = EncodeSensorPage(sensor);
        });
    }
    void Click(const char* name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
    QColor StatusBackground() { return find<QLabel>("StatusLabel")->palette().color(QPalette::Window); }
};

TEST_F(WindowDeviceTest, ReadDeviceFillsTheControlsWithTheDetectorsValues)
{
    SimDetector sim(UnpacedSim());
    const std::uint32_t clock = 40'000'000;
    sim.withState([&](SimState& s) { s.info.LifeCounter = clock; });
    SetPages(sim, [&](SettingsPage& st, SensorPage& sn) {
        std::memcpy(st.SerialNumber, "QS0042\0\0\0\0", 10);
        st.FirmwareVersion = 23;
        st.HardwareVersion = 7;
        st.ModelFlags = 0x80;                    // countdown model
        st.LifeRemaining = 63'072'000;           // 24 months, 0 days
        std::memcpy(st.UserId, "a_b\0XY", 6);    // lower case, underscore, stops at the zero
        st.SelfTestInterval = 24;
        st.Options = 0x05 | 0x02;                // combo item 1, hide bump LED, no manual test
        st.LastTestStamp = clock + 7200;
        st.AlarmCount = 3;
        sn.SensorCode = 4;                       // O2: 0 to 30
        sn.HighAlarm = 500;                      // 50.0, above the range: shown clamped
        sn.LowAlarm = 195;
        sn.CalInterval = 216'000;                // 2.5 days: 2 (halves to even)
        sn.BumpInterval = 30;
        sn.SpanGas = 209;
    });
    UseOnlyPort(sim.slavePath());
    auto& w = OpenWindow();

    Click("UserOptReadDeviceBtn");

    EXPECT_TRUE(prompts.asked.empty()) << prompts.asked.front().text.toStdString();
    EXPECT_EQ(StatusBackground(), QColor(0, 255, 0));
    EXPECT_EQ(text("StatusLabel"), T(403) + QStringLiteral("... ") + T(35));
    EXPECT_EQ(text("UserOptIDLabel"), QStringLiteral("QOR"));
    EXPECT_EQ(w.deviceClock(), clock);
    EXPECT_EQ(text("UserOptSerialLabel"), QStringLiteral("QS0042"));
    EXPECT_EQ(text("UserOptVersionLabel"), QStringLiteral("  FW = 2.3,    HW = 007"));
    EXPECT_EQ(text("UserOptLifeLabel"), QStringLiteral("24 %1 0 %2").arg(T(1), T(2)));
    EXPECT_EQ(text("UserOptGasTypeLabbel"), QStringLiteral("O2"));
    auto* high = find<QDoubleSpinBox>("UserOptHighAlarmSpin");
    EXPECT_DOUBLE_EQ(high->maximum(), 30.0);
    EXPECT_DOUBLE_EQ(high->value(), 30.0);
    EXPECT_DOUBLE_EQ(find<QDoubleSpinBox>("UserOptLowAlarmSpin")->value(), 19.5);
    EXPECT_DOUBLE_EQ(find<QDoubleSpinBox>("FatoryOptGasSpanGasSpin")->value(), 20.9);
    EXPECT_EQ(find<QSpinBox>("UserOptCalIntervalSpin")->value(), 2);
    EXPECT_EQ(find<QSpinBox>("UserOptBumpIntervalSpin")->value(), 30);
    EXPECT_EQ(find<QSpinBox>("UserOptTestIntervalSpin")->value(), 24);
    EXPECT_EQ(find<QLineEdit>("UserOptIDEdit")->text(), QStringLiteral("A B"));
    EXPECT_EQ(find<QComboBox>("UserOptDispCombo")->currentIndex(), 1);
    EXPECT_TRUE(find<QCheckBox>("UserOptHideBumpLEDCheck")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("UserOptManulSelfTestCheck")->isChecked());
    EXPECT_EQ(text("FactoryOptUnitAlarmCountLabel"), QStringLiteral("3"));
    EXPECT_EQ(text("FactoryOptUnitTestTimeLabel"), QStringLiteral(" ~ 2.00 ") + T(3));
    EXPECT_EQ(sim.counters().signOffs, 1);
}

TEST_F(WindowDeviceTest, WriteDeviceChangesExactlyTheWrittenExtents)
{
    SimDetector sim(UnpacedSim());
    UseOnlyPort(sim.slavePath());
    OpenWindow();
    Click("UserOptReadDeviceBtn");
    ASSERT_TRUE(prompts.asked.empty());
    // Bytes outside the extents differ from the built-in defaults, so a write
    // beyond them would show.
    SetPages(sim, [](SettingsPage& st, SensorPage& sn) {
        st.Reserved8[0] = 0x5A;
        sn.Reserved10[0] = 0xA5;
        sn.SpanGas = 321;
    });
    const SimState before = sim.state();

    find<QDoubleSpinBox>("UserOptHighAlarmSpin")->setValue(42.5);
    find<QDoubleSpinBox>("UserOptLowAlarmSpin")->setValue(12.3);
    find<QSpinBox>("UserOptCalIntervalSpin")->setValue(90);
    find<QSpinBox>("UserOptBumpIntervalSpin")->setValue(7);
    find<QSpinBox>("UserOptTestIntervalSpin")->setValue(12);
    find<QLineEdit>("UserOptIDEdit")->setText(QStringLiteral("AB12"));
    find<QComboBox>("UserOptDispCombo")->setCurrentIndex(2);
    find<QCheckBox>("UserOptManulSelfTestCheck")->setChecked(true);
    find<QCheckBox>("UserOptHideBumpLEDCheck")->setChecked(false);
    Click("UserOptWriteDeviceBtn");

    ASSERT_TRUE(prompts.asked.empty()) << prompts.asked.front().text.toStdString();
    EXPECT_EQ(text("StatusLabel"), T(406) + QStringLiteral("... ") + T(35));
    const SimState after = sim.state();
    const std::uint8_t settingsHead[8] = {0x08, 'A', 'B', '1', '2', ' ', ' ', 12};
    const std::uint8_t sensorHead[10] = {0x01, 0xA9, 0x00, 0x7B, 0x00, 0x76, 0xA7, 0x00, 0x00, 0x07};
    for (int i = 0; i < 128; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after.settingsWire[i], i < 8 ? settingsHead[i] : before.settingsWire[i]);
        EXPECT_EQ(after.sensorWire[i], i < 10 ? sensorHead[i] : before.sensorWire[i]);
    }
}

TEST_F(WindowDeviceTest, AlarmOrderIsCheckedBeforeAnythingIsSent)
{
    struct Case {
        double high, low;
        bool refused;
    };
    for (const Case c : {Case{9.9, 10.0, true}, Case{10.0, 10.0, false}}) {
        SCOPED_TRACE(c.high);
        SimDetector sim(UnpacedSim());
        UseOnlyPort(sim.slavePath());
        OpenWindow();
        prompts.asked.clear();
        const QString statusBefore = text("StatusLabel");
        find<QDoubleSpinBox>("UserOptHighAlarmSpin")->setValue(c.high);
        find<QDoubleSpinBox>("UserOptLowAlarmSpin")->setValue(c.low);
        if (!c.refused)
            prompts.answers = {Prompts::Answer::Yes};  // values never read: written once confirmed
        Click("UserOptWriteDeviceBtn");
        if (c.refused) {
            ASSERT_EQ(prompts.asked.size(), 1u);
            EXPECT_EQ(prompts.asked[0].caption, T(502));
            EXPECT_EQ(prompts.asked[0].text, T(503) + CR + T(504));
            EXPECT_EQ(prompts.asked[0].icon, Prompts::Icon::Error);
            EXPECT_EQ(sim.counters().wakeFrames, 0);
            EXPECT_EQ(sim.counters().framesReceived, 0);
            EXPECT_EQ(text("StatusLabel"), statusBefore);
        } else {
            EXPECT_EQ(prompts.asked.size(), 1u);  // the question about values never read
            EXPECT_EQ(SensorPageFromWire(sim.state().sensorWire).HighAlarm, 100);
        }
    }
}

TEST_F(WindowDeviceTest, WriteDeviceAsksBeforeWritingValuesNoDetectorGave)
{
    // The window has read no detector: the controls hold the default image's
    // placeholders, and the question names what would be written.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        SimDetector sim(UnpacedSim());
        UseOnlyPort(sim.slavePath());
        OpenWindow();
        prompts.asked.clear();
        const SimState before = sim.state();
        find<QLineEdit>("UserOptIDEdit")->setText(QStringLiteral("AB12"));
        prompts.answers = {yes ? Prompts::Answer::Yes : Prompts::Answer::No};
        Click("UserOptWriteDeviceBtn");

        ASSERT_GE(prompts.asked.size(), 1u);
        const auto& q = prompts.asked[0];
        EXPECT_EQ(q.caption, T(406));
        EXPECT_EQ(q.icon, Prompts::Icon::Question);
        EXPECT_EQ(q.buttons, Prompts::Buttons::YesNoDefaultNo);  // a stray Return writes nothing
        for (const QString& line : {T(209) + QStringLiteral(": 0 ") + T(2), T(210) + QStringLiteral(": 0 ") + T(2),
                                    T(211) + QStringLiteral(": \"AB12\""), T(207) + QStringLiteral(": 15.0")})
            EXPECT_TRUE(q.text.split(CR).contains(line)) << line.toStdString() << "\n" << q.text.toStdString();
        if (yes) {
            EXPECT_EQ(prompts.asked.size(), 1u);
            EXPECT_EQ(text("StatusLabel"), T(406) + QStringLiteral("... ") + T(35));
            const SettingsPage written = SettingsPageFromWire(sim.state().settingsWire);
            EXPECT_EQ(QByteArray(written.UserId, 6), QByteArray("AB12  "));
        } else {
            EXPECT_EQ(sim.counters().wakeFrames, 0);
            EXPECT_EQ(sim.state().settingsWire, before.settingsWire);
        }
    }

    // Once the detector was read, Write Device writes without a question.
    SimDetector sim(UnpacedSim());
    UseOnlyPort(sim.slavePath());
    OpenWindow();
    Click("UserOptReadDeviceBtn");
    prompts.asked.clear();
    Click("UserOptWriteDeviceBtn");
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(text("StatusLabel"), T(406) + QStringLiteral("... ") + T(35));
}

TEST_F(WindowDeviceTest, WrongModelGives146AfterTheIdentityWasShown)
{
    SimDetector::Options options = UnpacedSim();
    options.modelCode = 2;
    SimDetector sim(options);
    UseOnlyPort(sim.slavePath());
    auto& w = OpenWindow();
    const PageImage before = w.pageImage();
    QString idLabelAtBox;
    prompts.onMessage = [&] { idLabelAtBox = text("UserOptIDLabel"); };

    Click("UserOptReadDeviceBtn");

    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].caption, T(403));
    EXPECT_EQ(prompts.asked[0].text, T(474));
    EXPECT_EQ(idLabelAtBox, QStringLiteral("QOR"));
    EXPECT_EQ(text("StatusLabel"), T(403) + QStringLiteral("... ") + T(36));
    EXPECT_EQ(std::memcmp(&before, &w.pageImage(), sizeof(PageImage)), 0);  // nothing stored
    EXPECT_EQ(sim.counters().signOffs, 1);                                    // 146 still signs off
}

// How long the window's event loop goes without a turn meanwhile is measured
// by bench/window_bench.cpp.
TEST_F(WindowDeviceTest, NoDetectorGives160WhileTheWindowServesClicksAndRefusesASecondOperation)
{
    SimDetector sim(UnpacedSim());
    SimFaults silent;
    silent.silent = true;
    sim.setFaults(silent);
    UseOnlyPort(sim.slavePath());
    auto& w = OpenWindow();
    const QString clockBefore = text("StatusTimeLabel");

    // While the Connect waits: a Write Device click is refused, not run.
    // A close request meanwhile waits for the operation's end.
    QString statusDuringSecond;
    std::optional<LinkResult> second = LinkResult(0);
    bool closedDuring = true;
    QTimer::singleShot(1000, [&] {
        second = w.RunOperation(406, [](TComSGD&) { return LinkResult(0); });
        statusDuringSecond = text("StatusLabel");
        Click("UserOptWriteDeviceBtn");
        closedDuring = w.close();
    });
    Click("UserOptReadDeviceBtn");

    EXPECT_FALSE(second.has_value());
    EXPECT_TRUE(statusDuringSecond.startsWith(T(403) + QStringLiteral("...")));
    EXPECT_NE(text("StatusTimeLabel"), clockBefore);  // the clock ticked meanwhile
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].caption, T(403));
    EXPECT_EQ(prompts.asked[0].text, T(462) + CR + T(463));
    EXPECT_EQ(text("StatusLabel"), T(403) + QStringLiteral("... ") + T(462));
    EXPECT_EQ(StatusBackground(), QColor(255, 0, 0));
    EXPECT_EQ(sim.counters().signOffs, 0);
    EXPECT_FALSE(closedDuring);
    EXPECT_TRUE(w.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 2000);
}

TEST_F(WindowDeviceTest, SensorButtonReadsThenWritesTheSpanGasWithTheSensorExtent)
{
    SimDetector sim(UnpacedSim());
    SetPages(sim, [](SettingsPage&, SensorPage& sn) {
        sn.SpanGas = 250;
        sn.HighAlarm = 180;
        sn.Reserved10[3] = 0x77;  // not a default: the sensor extent resets it
    });
    UseOnlyPort(sim.slavePath());
    OpenWindow();
    find<QDoubleSpinBox>("FatoryOptGasSpanGasSpin")->setValue(20.9);  // taken before the read

    find<QPushButton>("FatoryOptGasSensorBtn")->click();

    ASSERT_TRUE(prompts.asked.empty()) << prompts.asked.front().text.toStdString();
    EXPECT_EQ(text("StatusLabel"), T(406) + QStringLiteral("... ") + T(35));
    const SensorPage written = SensorPageFromWire(sim.state().sensorWire);
    EXPECT_EQ(written.SpanGas, 209);
    EXPECT_EQ(written.HighAlarm, 180);                                   // as read into the controls
    EXPECT_EQ(written.Reserved10[3], DefaultPageImage().Sensor.Reserved10[3]);
    EXPECT_DOUBLE_EQ(find<QDoubleSpinBox>("FatoryOptGasSpanGasSpin")->value(), 20.9);
    EXPECT_DOUBLE_EQ(find<QDoubleSpinBox>("UserOptHighAlarmSpin")->value(), 18.0);
}

TEST_F(WindowDeviceTest, SensorButtonTakesSpanGasTextTypedButNotYetCommitted)
{
    SimDetector sim(UnpacedSim());
    UseOnlyPort(sim.slavePath());
    OpenWindow();
    auto* spin = find<QDoubleSpinBox>("FatoryOptGasSpanGasSpin");
    auto* edit = spin->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // The text is typed, but the spin edit is neither left nor confirmed.
    edit->setText(QStringLiteral("31.4"));

    find<QPushButton>("FatoryOptGasSensorBtn")->click();

    ASSERT_TRUE(prompts.asked.empty()) << prompts.asked.front().text.toStdString();
    EXPECT_EQ(SensorPageFromWire(sim.state().sensorWire).SpanGas, 314);
}

TEST_F(WindowDeviceTest, PortThatCannotBeOpenedIsReportedInTheOperationsFrame)
{
    QTemporaryDir dir;
    UseOnlyPort(dir.filePath(QStringLiteral("no-such-tty")));
    auto& w = OpenWindow();

    Click("UserOptReadDeviceBtn");

    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].caption, T(403));
    EXPECT_TRUE(prompts.asked[0].text.startsWith(T(460) + CR + T(464) + CR)) << prompts.asked[0].text.toStdString();
    EXPECT_TRUE(prompts.asked[0].text.contains(QStringLiteral("no-such-tty")) ||
                prompts.asked[0].text.contains(QStringLiteral("Error")))
        << prompts.asked[0].text.toStdString();
    EXPECT_EQ(StatusBackground(), QColor(255, 0, 0));
    EXPECT_FALSE(w.runner().busy());
    // The window goes on: the next operation runs its frame again.
    Click("UserOptReadDeviceBtn");
    EXPECT_EQ(prompts.asked.size(), 2u);
}

TEST_F(WindowDeviceTest, FinishOperationShowsTheRowOfTheResult)
{
    auto& w = OpenWindow();
    struct Row {
        LinkResult result;
        QColor background, foreground;
        QString status, box;  // box empty: no box
    };
    const Row rows[] = {
        {0, QColor(0, 255, 0), QColor(0, 0, 0), T(35), {}},
        {160, QColor(255, 0, 0), QColor(255, 255, 255), T(462), T(462) + CR + T(463)},
        {2, QColor(255, 0, 0), QColor(255, 255, 255), T(460), T(460) + CR + T(461) + CR + T(454)},
        {9, QColor(255, 0, 0), QColor(255, 255, 255), T(460), T(460) + CR + T(461) + CR + T(454)},
        {200, QColor(255, 0, 0), QColor(255, 255, 255), T(36), T(486)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.result));
        prompts.asked.clear();
        w.FinishOperation(row.result, QStringLiteral("Op"));
        const QPalette p = find<QLabel>("StatusLabel")->palette();
        EXPECT_EQ(p.color(QPalette::Window), row.background);
        EXPECT_EQ(p.color(QPalette::WindowText), row.foreground);
        EXPECT_EQ(text("StatusLabel"), QStringLiteral("Op... ") + row.status);
        if (row.box.isEmpty()) {
            EXPECT_TRUE(prompts.asked.empty());
        } else {
            ASSERT_EQ(prompts.asked.size(), 1u);
            EXPECT_EQ(prompts.asked[0].caption, QStringLiteral("Op"));
            EXPECT_EQ(prompts.asked[0].text, row.box);
        }
    }
}

}  // namespace
