// The factory and service buttons and Read File through the window's widgets
// against the simulated detector: what the detector received, whether the
// connection ended with the sign-off, and what the window reported.
#include <chrono>

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>

#include "ConfigFile.h"
#include "FactoryPanel.h"
#include "PlatformError.h"
#include "SimDetector.h"
#include "SimRequests.h"
#include "WindowFixture.h"

namespace {

using Cmds = std::vector<int>;
const QColor kWhite(255, 255, 255);
const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);
// Identity and both pages, each page announced and read.
const Cmds kReadPages{0xA0, 0x5F, 0x80, 0x80, 0x50, 0x80, 0x80};

QString T(int n) { return MessageText(n); }
QString Done(int op) { return T(op) + QStringLiteral("... ") + T(35); }
QString Failed(int op) { return T(op) + QStringLiteral("... ") + T(36); }

Cmds Concat(Cmds a, const Cmds& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The factory panel's buttons are clicked as a program would: the panel is
// never shown.
class WindowServiceTest : public WindowWithFreshDetectors {
protected:
    Cmds Commands() const { return ReceivedCommands(sim->counters()); }
    QByteArray Request(int index) const { return ReceivedFrames(sim->counters()).at(std::size_t(index)); }
    int SignOffs() const { return sim->counters().signOffs; }
    QString Status() { return text("StatusLabel"); }
    PageImage DetectorPages() const
    {
        const SimState s = sim->state();
        return {SettingsPageFromWire(s.settingsWire), SensorPageFromWire(s.sensorWire)};
    }
    void WriteFile(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
};

QByteArray Bytes(const PageImage& image) { return QByteArray(reinterpret_cast<const char*>(&image), sizeof image); }

TEST_F(WindowServiceTest, TheFactoryPanelStaysHiddenWithItsSwitchButtons)
{
    EXPECT_FALSE(find("FactoryOptPanel")->isVisible());
    EXPECT_TRUE(find("MainNextBtn")->isHidden());
    EXPECT_TRUE(find("MainPrevBtn")->isHidden());
    // Turn Off on the firmware panel shows only in factory mode.
    EXPECT_TRUE(find("UserOptTurnOffBtn")->isHidden());
}

// A button, what the detector receives for it, and how the window reports it.
struct ButtonCase {
    const char* button;
    Cmds commands;
    int operation;  // the name on the status line
    int signOffs;
};

TEST_F(WindowServiceTest, EachButtonSendsItsCommandsAndReportsSuccess)
{
    const ButtonCase cases[] = {
        // Every write is preceded by the backup of both pages (with the
        // identity block). Turned off: the port is closed without the sign-off.
        // The firmware panel's Turn Off is factory mode's (switched on below).
        {"FatoryOptTurnOffBtn", {0xA0, 0x5F, 0x80, 0x80, 0x50, 0x80, 0x80, 0x1A}, 242, 0},
        {"UserOptTurnOffBtn", {0xA0, 0x5F, 0x80, 0x80, 0x50, 0x80, 0x80, 0x1A}, 242, 0},
        {"FatoryOptCalBtn", {0xA0, 0x5F, 0x80, 0x80, 0x50, 0x80, 0x80, 0x50, 0x42, 0xE3}, 24, 1},
        {"FatoryOptLogResetBtn", {0xA0, 0x5F, 0x80, 0x80, 0x50, 0x80, 0x80, 0x60, 0xE3}, 414, 1},
        // The logo is not preceded by an identification, only by the backup;
        // the settings page is read back after it is stored.
        {"FactoryOptUnitLogoBtn", {0xA0, 0x5F, 0x80, 0x80, 0x50, 0x80, 0x80, 0x72, 0, 0xA1, 0x5F, 0x80, 0x80, 0xE3}, 426, 1},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.button);
        StartDetector(UnpacedSim());
        m_window->EnterFactoryMode();
        m_window->setHibernateConfirmed(true);
        prompts.asked.clear();
        Click(c.button);
        EXPECT_EQ(Commands(), c.commands);
        EXPECT_EQ(SignOffs(), c.signOffs);
        EXPECT_EQ(Status(), Done(c.operation));
        EXPECT_EQ(StatusBackground(), kLime);
        EXPECT_TRUE(prompts.asked.empty());
        // Every one of these operations clears the hibernation confirmation.
        EXPECT_FALSE(m_window->hibernateConfirmed());
    }
}

TEST_F(WindowServiceTest, ButtonsChangeTheDetectorAsAsked)
{
    Click("FatoryOptTurnOffBtn");
    EXPECT_EQ(sim->state().lastPowerMode, 0x1A);
    EXPECT_FALSE(sim->state().awake);

    StartDetector(UnpacedSim());
    Click("FatoryOptCalBtn");
    EXPECT_EQ(sim->state().lastCalibrationStep, 0x42);
    EXPECT_TRUE(sim->state().calibrationRunning);

    StartDetector(UnpacedSim());
    Click("FatoryOptLogResetBtn");
    EXPECT_EQ(std::uint8_t(Request(7)[1]), 1);
    EXPECT_EQ(sim->state().logResets, 1);

    // The edit's text padded with zero bytes, and an empty edit as 16 zeros.
    const std::pair<QString, QByteArray> logos[] = {
        {QStringLiteral("ACME GAS"), QByteArray("ACME GAS") + QByteArray(8, '\0')},
        {QString(), QByteArray(16, '\0')},
    };
    for (const auto& [edit, sent] : logos) {
        StartDetector(UnpacedSim());
        find<QLineEdit>("FactoryOptunitLogoEdit")->setText(edit);
        Click("FactoryOptUnitLogoBtn");
        EXPECT_EQ(Request(8).left(16), sent);
        EXPECT_EQ(QByteArray(DetectorPages().Settings.LogoText, 16), sent);
    }
}

// A refusal of the detector, as the window reports it.
struct RefusalCase {
    const char* button;
    std::uint8_t refused;  // the command the detector answers with an error status
    int operation;
    int boxText;
};

TEST_F(WindowServiceTest, RefusalsAreReportedAsTheFunctionsOwnResults)
{
    const RefusalCase cases[] = {
        {"FatoryOptTurnOffBtn", 0x1A, 242, 471},  // 193
        {"FatoryOptCalBtn", 0x42, 24, 472},       // 194
        {"UserOptHibernateBtn", 0x1D, 32, 473},   // 195
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.button);
        StartDetector(UnpacedSim());
        SimFaults f;
        f.errorCommands = {c.refused};
        sim->setFaults(f);
        prompts.asked.clear();
        prompts.answers = {Prompts::Answer::Yes};
        m_window->setHibernateConfirmed(false);
        Click(c.button);
        const auto boxes = Asked("message");
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().caption, T(c.operation));
        EXPECT_EQ(boxes.back().text, T(c.boxText));
        EXPECT_EQ(boxes.back().icon, Prompts::Icon::Error);
        EXPECT_EQ(Status(), Failed(c.operation));
        EXPECT_EQ(StatusBackground(), kRed);
        // A refusal ends the link with the normal sign-off.
        EXPECT_EQ(Commands().back(), 0xE3);
    }
}

TEST_F(WindowServiceTest, OutputTestsSendTheirCodesAndHoldTheLink)
{
    const std::pair<const char*, int> buttons[] = {
        {"FactoryOptTestBeepONBtn", 16},
        {"FactoryOptTestRLEDONBtn", 49},
        {"FactoryOptTestLLEDONBtn", 50},
        {"FactoryOptTestVibratorBtn", 32},
    };
    m_window->setHibernateConfirmed(true);
    m_window->ShowStatus(kWhite, QColor(0, 0, 0), QStringLiteral("before"));
    for (const auto& [button, code] : buttons) {
        SCOPED_TRACE(button);
        StartDetector(UnpacedSim());
        const auto t0 = std::chrono::steady_clock::now();
        Click(button);
        EXPECT_GE(std::chrono::steady_clock::now() - t0, kOutputTestHold);
        EXPECT_EQ(Commands(), (Cmds{0x30, 0xE3}));
        EXPECT_EQ(std::uint8_t(Request(0)[1]), code);
        EXPECT_EQ(sim->state().lastOutputTest, code);
    }
    // Nothing on the status line, no box, the confirmation kept, the cursor
    // restored.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Status(), QStringLiteral("before"));
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_TRUE(m_window->hibernateConfirmed());

    // A refused test is silent too.
    StartDetector(UnpacedSim());
    SimFaults f;
    f.nakCommands = {0x30};
    sim->setFaults(f);
    Click("FactoryOptTestVibratorBtn");
    EXPECT_EQ(Commands(), (Cmds{0x30, 0xE3}));
    EXPECT_EQ(Status(), QStringLiteral("before"));
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(WindowServiceTest, HibernateAsksOnceAndEndsWithoutSignOff)
{
    // The power mode's connection reads its backup first.
    const Cmds hibernated = Concat(Concat(kReadPages, {0xE3}), Concat(kReadPages, {0x1D}));
    prompts.answers = {Prompts::Answer::Yes};
    Click("UserOptHibernateBtn");
    ASSERT_EQ(Asked("message").size(), 1u);
    const auto question = Asked("message").front();
    EXPECT_EQ(question.caption, T(33));
    EXPECT_EQ(question.text, T(494) + QStringLiteral("\r") + T(495));
    EXPECT_EQ(question.icon, Prompts::Icon::Question);
    EXPECT_EQ(question.buttons, Prompts::Buttons::YesNoDefaultNo);
    // The reading phase signs off; the hibernation closes the port without.
    EXPECT_EQ(Commands(), hibernated);
    EXPECT_EQ(SignOffs(), 1);
    EXPECT_EQ(sim->state().lastPowerMode, 0x1D);
    EXPECT_EQ(Status(), Done(32));
    EXPECT_TRUE(m_window->hibernateConfirmed());
    // The pages read are the window's and shown.
    EXPECT_EQ(text("UserOptSerialLabel"), QStringLiteral("QS00012345"));
    EXPECT_EQ(text("UserOptIDLabel"), QStringLiteral("QOR"));

    // While confirmed, no question.
    StartDetector(UnpacedSim());
    prompts.asked.clear();
    Click("UserOptHibernateBtn");
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(Commands(), hibernated);

    // A Read Device in between makes it ask again; a No sends nothing and
    // leaves the reading text on the status line.
    StartDetector(UnpacedSim());
    Click("UserOptReadDeviceBtn");
    prompts.answers = {Prompts::Answer::No};
    Click("UserOptHibernateBtn");
    EXPECT_EQ(Asked("message").size(), 1u);
    EXPECT_EQ(Commands(), Concat(Concat(kReadPages, {0xE3}), Concat(kReadPages, {0xE3})));
    EXPECT_EQ(Status(), T(403) + QStringLiteral("..."));
    EXPECT_EQ(StatusBackground(), kWhite);
    EXPECT_FALSE(m_window->hibernateConfirmed());
}

TEST_F(WindowServiceTest, HibernateRefusesADetectorThatCannotHibernate)
{
    SimDetector::Options o = UnpacedSim();
    o.hibernation = false;
    StartDetector(o);
    Click("UserOptHibernateBtn");
    const auto boxes = Asked("message");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, T(33));
    EXPECT_EQ(boxes[0].text, T(492) + QStringLiteral("\r") + T(493));
    EXPECT_EQ(boxes[0].icon, Prompts::Icon::Error);
    EXPECT_EQ(Commands(), Concat(kReadPages, {0xE3}));
    EXPECT_EQ(Status(), T(403) + QStringLiteral("..."));
    EXPECT_FALSE(m_window->hibernateConfirmed());

    // A failed read is reported under the reading's name; nothing is asked.
    StartDetector(UnpacedSim());
    SimFaults f;
    f.nakCommands = {0x5F};
    sim->setFaults(f);
    prompts.asked.clear();
    Click("UserOptHibernateBtn");
    ASSERT_EQ(Asked("message").size(), 1u);
    EXPECT_EQ(Asked("message").front().caption, T(403));
    EXPECT_EQ(Status(), Failed(403));
}

TEST_F(WindowServiceTest, ReadFileOfAnotherSensorTypeWritesNothing)
{
    const QString file = path("other.bin");
    WriteFile(file, Bytes(DistinctConfigImage(2)));
    const PageImage before = DetectorPages();
    prompts.files.push_back(file);
    m_window->setHibernateConfirmed(true);
    // The hourglass stays while the operation reports, and goes after it.
    bool hourglass = false;
    prompts.onMessage = [&] {
        hourglass = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    Click("DevReadFileBtn");
    EXPECT_TRUE(hourglass);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    EXPECT_EQ(Commands(), Concat(kReadPages, {0xE3}));
    EXPECT_EQ(Bytes(DetectorPages()), Bytes(before));
    const auto boxes = Asked("message");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, T(427));
    EXPECT_EQ(boxes[0].text, T(501));
    EXPECT_EQ(Status(), Failed(427));
    // The window keeps the pages just read; the folder is remembered.
    EXPECT_EQ(Bytes(m_window->pageImage()), Bytes(before));
    EXPECT_EQ(GetFolder(QStringLiteral("Configure")), QFileInfo(file).absolutePath());
    EXPECT_FALSE(m_window->hibernateConfirmed());
}

TEST_F(WindowServiceTest, ReadFileOfTheSameTypeWritesTheImageAndKeepsTheIdentity)
{
    QDir().mkpath(path("configs"));
    const QString file = path("configs/batch.bin");
    const PageImage before = DetectorPages();
    const PageImage fileImage = DistinctConfigImage(before.Sensor.SensorCode);
    // Bytes after the 256th are not read.
    WriteFile(file, Bytes(fileImage) + QByteArray(64, char(0x77)));
    prompts.files.push_back(file);
    Click("DevReadFileBtn");

    ASSERT_EQ(Asked("open").size(), 1u);
    const auto open = Asked("open").front();
    EXPECT_EQ(open.caption, T(404));
    EXPECT_EQ(open.filter, QStringLiteral("configuration file|*.bin"));
    EXPECT_EQ(open.defaultSuffix, QStringLiteral("bin"));
    EXPECT_TRUE(open.folder.isEmpty());
    EXPECT_TRUE(Asked("message").empty());
    EXPECT_EQ(Status(), Done(427));

    // Read, write both extents (each read back) and the logo (not
    // committed), then the re-read.
    EXPECT_EQ(Commands(), Concat(Concat(kReadPages, {0xA0, 0x5F, 0x90, 0x91, 0x5F, 0x80, 0x80, 0x50, 0x90, 0x91, 0x50,
                                                     0x80, 0x80, 0x72, 0, 0xE3}),
                                 Concat(kReadPages, {0xE3})));
    EXPECT_EQ(Request(21).left(16), QByteArray(before.Settings.LogoText, 16));

    // The written extents hold the composed image byte for byte, the rest
    // stays the detector's; its identity is its own.
    const SimState after = sim->state();
    const PageImage expected = ComposeConfiguredImage(fileImage, before);
    const WirePage settings = EncodeSettingsPage(expected.Settings);
    const WirePage sensor = EncodeSensorPage(expected.Sensor);
    const WirePage settingsBefore = EncodeSettingsPage(before.Settings);
    const WirePage sensorBefore = EncodeSensorPage(before.Sensor);
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(after.settingsWire[i], i < 33 ? settings[i] : settingsBefore[i]) << "settings byte " << i;
        EXPECT_EQ(after.sensorWire[i], i < 53 ? sensor[i] : sensorBefore[i]) << "sensor byte " << i;
    }
    const PageImage now = DetectorPages();
    EXPECT_EQ(QByteArray(now.Settings.UserId, 6), QByteArray(before.Settings.UserId, 6));
    EXPECT_EQ(QByteArray(now.Settings.SerialNumber, 10), QByteArray(before.Settings.SerialNumber, 10));
    EXPECT_EQ(now.Settings.HardwareVersion, before.Settings.HardwareVersion);
    EXPECT_EQ(QByteArray(now.Settings.LogoText, 16), QByteArray(before.Settings.LogoText, 16));
    EXPECT_EQ(now.Sensor.HighAlarm, 222);
    EXPECT_EQ(now.Settings.ModelFlags, 0x80);

    // The window shows what the detector now holds.
    EXPECT_EQ(Bytes(m_window->pageImage()), Bytes(now));
    EXPECT_DOUBLE_EQ(find<QDoubleSpinBox>("UserOptHighAlarmSpin")->value(), 22.2);
    EXPECT_EQ(text("UserOptSerialLabel"), QStringLiteral("QS00012345"));

    // The next Read File starts in that folder; a cancel sends nothing.
    const int frames = sim->counters().framesReceived;
    prompts.asked.clear();
    Click("DevReadFileBtn");
    ASSERT_EQ(Asked("open").size(), 1u);
    EXPECT_EQ(QDir(Asked("open").front().folder), QDir(path("configs")));
    EXPECT_EQ(sim->counters().framesReceived, frames);
}

TEST_F(WindowServiceTest, AFileThatCannotBeReadIsReportedInTheFrame)
{
    QDir().mkpath(path("folder.bin"));
    QFile(path("empty.bin")).open(QIODevice::WriteOnly);
    const std::pair<QString, ErrorKind> files[] = {{path("missing.bin"), ErrorKind::Unreadable},
                                                   {path("folder.bin"), ErrorKind::NotRegular},
                                                   {path("empty.bin"), ErrorKind::Empty}};
    for (const auto& [file, kind] : files) {
        SCOPED_TRACE(file.toStdString());
        prompts.asked.clear();
        prompts.files.push_back(file);
        Click("DevReadFileBtn");
        ExpectFileErrorReported(T(427), file);
        // The hint is one for a file that is read.
        EXPECT_TRUE(Asked("message").at(0).text.contains(PlatformErrorHint(ErrorDomain::File, kind, file)));
        // Nothing reached the detector, and the folder is not remembered.
        EXPECT_EQ(sim->counters().framesReceived, 0);
        EXPECT_EQ(sim->counters().wakeFrames, 0);
        EXPECT_TRUE(GetFolder(QStringLiteral("Configure")).isEmpty());
    }
}

}  // namespace
