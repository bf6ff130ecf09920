// The link against the simulated detector over real pseudo-terminals, through
// the same serial code as a real bridge: connection, every device command,
// the retries under injected faults, two bridges of which one is silent.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "BridgeFake.h"
#include "CommandCodes.h"
#include "LogCsv.h"
#include "SGDComms.h"
#include "SimOnBridge.h"
#include "USBtoUART.h"

namespace {

// A fresh detector reached through the extra-port path of Connect.
using Connected = ConnectedSim;

QByteArray Bytes(const void* p, int n)
{
    return QByteArray(static_cast<const char*>(p), n);
}

TEST(PtyLink, ConnectWakesIdentifiesAndSignsOff)
{
    SimDetector sim(UnpacedSim());
    FakeBridgeGuard guard;
    const int port = AddExtraBridgePort(sim.slavePath());
    SetOnlyExtraBridgePorts(true);
    RememberedPort = 0;
    TComSGD link;
    std::vector<QString> traces;
    link.OnTrace = [&](TComSGD*, const QString& t, const QDateTime&) { traces.push_back(t); };
    ASSERT_EQ(link.Connect(RememberedPort, 2.0f), 0);
    EXPECT_EQ(RememberedPort, port);
    EXPECT_TRUE(link.Port().isOpen());
    EXPECT_GE(sim.counters().wakeFrames, sim.options().wakeFramesNeeded);

    DeviceInfo info{};
    ASSERT_EQ(link.ReadDeviceInfo(info), 0);
    const DeviceInfo simInfo = sim.state().info;
    EXPECT_EQ(Bytes(&info, 18), Bytes(&simInfo, 18));
    EXPECT_EQ(info.ModelCode, 1);
    EXPECT_EQ(link.Ping(), 0);
    EXPECT_EQ(traces.back(), QStringLiteral("[READ] ACK:EA B5 "));

    link.Disconnect(0);
    EXPECT_FALSE(link.Port().isOpen());
    EXPECT_EQ(sim.counters().signOffs, 1);
}

TEST(PtyLink, PagesReadAndWrite)
{
    Connected c;
    SettingsPage settings{};
    SensorPage sensor{};
    ASSERT_EQ(c.link.ReadSettingsPage(settings), 0);
    ASSERT_EQ(c.link.ReadSensorPage(sensor), 0);
    const SimState before = c.sim.state();
    const SettingsPage simSettings = SettingsPageFromWire(before.settingsWire);
    const SensorPage simSensor = SensorPageFromWire(before.sensorWire);
    EXPECT_EQ(Bytes(&settings, 128), Bytes(&simSettings, 128));
    EXPECT_EQ(Bytes(&sensor, 128), Bytes(&simSensor, 128));

    settings.Options = 0x05;
    std::memcpy(settings.UserId, "TECH01", 6);
    sensor.HighAlarm = 321;
    sensor.SpanGas = -100;
    ASSERT_EQ(c.link.WriteSettingsPage(EncodeSettingsPage(settings), 8), 0);
    ASSERT_EQ(c.link.WriteSensorPage(EncodeSensorPage(sensor), 22), 0);
    const SimState after = c.sim.state();
    EXPECT_EQ(after.settingsWire[0], 0x05);
    EXPECT_EQ(Bytes(&after.settingsWire[1], 6), QByteArray("TECH01"));
    EXPECT_EQ(Bytes(&after.settingsWire[8], 120), Bytes(&before.settingsWire[8], 120));  // beyond n untouched
    EXPECT_EQ(SensorPageFromWire(after.sensorWire).HighAlarm, 321);
    EXPECT_EQ(SensorPageFromWire(after.sensorWire).SpanGas, -100);
    EXPECT_EQ(Bytes(&after.sensorWire[22], 106), Bytes(&before.sensorWire[22], 106));
}

TEST(PtyLink, LogsLogoAndSimpleCommands)
{
    Connected c;
    const SimState s = c.sim.state();
    LogImage events;
    ASSERT_EQ(c.link.ReadLog(0x61, events, 384), 0);
    EXPECT_EQ(events.Length, 384);
    EXPECT_EQ(Bytes(events.Data, 384), s.eventLog);
    LogImage status;
    ASSERT_EQ(c.link.ReadLog(0x62, status, 896), 0);
    EXPECT_EQ(status.Length, 896);
    EXPECT_EQ(Bytes(status.Data, 896), s.statusLog);

    ASSERT_EQ(c.link.WriteLogo("ABC"), 0);
    ASSERT_EQ(c.link.CommitLogo(), 0);
    EXPECT_EQ(c.sim.state().logo, QByteArray("ABC") + QByteArray(13, '\0'));

    for (std::uint8_t channel : {0, 1, 2}) {
        SensorValue v{};
        ASSERT_EQ(c.link.ReadSensorValue(v, channel), 0);
        const SensorValue simValue = c.sim.state().channels[channel];
        EXPECT_EQ(Bytes(&v, 6), Bytes(&simValue, 6)) << int(channel);
    }
    EXPECT_EQ(c.link.TestOutput(0x31), 0);
    EXPECT_EQ(c.sim.state().lastOutputTest, 0x31);
    EXPECT_EQ(c.link.RunCalibrationStep(0x40), 0);
    EXPECT_EQ(c.sim.state().lastCalibrationStep, 0x40);
    EXPECT_EQ(c.link.ResetLogs(1), 0);
    EXPECT_EQ(c.sim.state().logResets, 1);
    EXPECT_EQ(c.link.SetPowerMode(0x14), 0);
    EXPECT_EQ(c.sim.state().lastPowerMode, 0x14);
    EXPECT_EQ(c.link.SetPowerMode(0x1D), 0);  // hibernation ends the conversation
    EXPECT_EQ(c.sim.state().lastPowerMode, 0x1D);
}

TEST(PtyLink, DetectorRefusalsAndSilence)
{
    Connected c;
    c.faults([](SimFaults& f) {
        f.nakCommands = {0x5F};
        f.errorCommands = {0x50};
        f.silentCommands = {0xA0};
    });
    SettingsPage settings{};
    SensorPage sensor{};
    DeviceInfo info{};
    EXPECT_EQ(c.link.ReadSettingsPage(settings), 176);
    EXPECT_EQ(c.link.ReadSensorPage(sensor), 177);
    EXPECT_EQ(c.link.ReadDeviceInfo(info), 162);
    c.faults([](SimFaults& f) { f.wrongEcho = true; });
    QString readTrace;
    c.link.OnTrace = [&](TComSGD*, const QString& t, const QDateTime&) { readTrace = t; };
    EXPECT_EQ(c.link.ReadDeviceInfo(info), 177);
    c.link.OnTrace = {};
    EXPECT_TRUE(readTrace.startsWith(QStringLiteral("[READ] ERROR_RET:")));
}

TEST(PtyLink, EepromDumpRetriesEachBlock)
{
    Connected c;
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("EEPROM.CSV"));
    c.faults([](SimFaults& f) { f.failNextBlockReads = 2; });  // block 0 needs its third try
    ASSERT_EQ(c.link.DumpEeprom(name), 0);
    const SimState s = c.sim.state();
    QByteArray expected;
    for (int k = 0; k < 16; ++k) {
        expected += QByteArray::number(128 * k) + ',';
        for (int i = 0; i < 128; ++i)
            expected += QByteArray::number(s.eeprom[128 * k + i]) + ',';
        expected += "\r\n";
    }
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected);
    file.close();
    EXPECT_EQ(c.sim.counters().blockReads, 2 + 2 * 16);  // two lost, then every block twice

    // Three failures of one block end the dump; the earlier file stays.
    c.faults([](SimFaults& f) { f.failNextBlockReads = 3; });
    EXPECT_EQ(c.link.DumpEeprom(name), 162);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected);
}

QByteArray FirmwareImage()
{
    QByteArray img(32768, 0);
    for (int i = 0; i < img.size(); ++i)
        img[i] = char((i * 7 + 3) & 0xFF);
    img[2] = 1;
    img[3] = 42;
    const std::uint16_t crc = Crc16Xmodem(reinterpret_cast<const std::uint8_t*>(img.constData()) + 128, 32768 - 128);
    img[12] = char(crc >> 8);
    img[13] = char(crc & 0xFF);
    return img;
}

TEST(PtyLink, FirmwareTransferWithRefusedBlocks)
{
    Connected c;
    const QByteArray img = FirmwareImage();
    const auto* data = reinterpret_cast<const std::uint8_t*>(img.constData());
    ASSERT_EQ(c.link.BeginFirmwareUpgrade(), 0);
    for (int b = 0; b < 256; ++b) {
        if (b == 9)  // refused twice: accepted on the third try
            c.faults([](SimFaults& f) { f.failNextFirmwareBlocks = 2; });
        ASSERT_EQ(c.link.WriteFirmwareBlock(std::uint8_t(b), data + 128 * b), 0) << b;
    }
    ASSERT_EQ(c.link.EndFirmwareUpgrade(), 0);
    const SimState s = c.sim.state();
    EXPECT_TRUE(s.lastUpgradeOk);
    EXPECT_EQ(s.firmware, img);
    EXPECT_EQ(s.info.FirmwareVersion, 42);

    // Three refusals: the block fails with the last result.
    ASSERT_EQ(c.link.BeginFirmwareUpgrade(), 0);
    c.faults([](SimFaults& f) { f.failNextFirmwareBlocks = 3; });
    EXPECT_EQ(c.link.WriteFirmwareBlock(0, data), 176);
    EXPECT_EQ(c.link.WriteFirmwareBlock(0, data), 0);
}

TEST(PtyLink, GarbledRepliesGiveTableCodesOnly)
{
    SimDetector::Options o = UnpacedSim();
    o.seed = 7;
    Connected c(o);
    c.faults([](SimFaults& f) {
        f.dropRate = 0.02;
        f.garbleRate = 0.02;
    });
    for (int i = 0; i < 30; ++i) {
        SettingsPage page{};
        const LinkResult r = c.link.ReadSettingsPage(page);
        EXPECT_TRUE(r == 0 || r == 162 || r == 176 || r == 177 || r == 178) << int(r);
    }
}

// Two reply bytes damaged alike leave the frame's XOR, and so its check byte,
// as it was: a single reply proves nothing. A block is taken only when two
// replies agree, so the damaged one is outvoted, in a page, a log and the
// EEPROM dump alike.
TEST(PtyLink, BlockDamageTheCheckByteCannotSeeIsNeverTaken)
{
    Connected c;
    const SimState truth = c.sim.state();
    // The fixture's damage passes the check of a single exchange.
    c.faults([](SimFaults& f) { f.hiddenDamageNextReplies = 1; });
    ASSERT_EQ(c.link.SendCommand(Cmd::SelectSettingsPage, 0, 2, 0.1f), 0);
    ASSERT_EQ(c.link.SendCommand(Cmd::ReadBlock, 0, Reply::BlockLength, 0.1f), 0);
    ASSERT_NE(Bytes(c.link.ReplyBytes().data() + Reply::BlockDataOffset, Reply::BlockSize),
              Bytes(truth.settingsWire.data(), Reply::BlockSize));

    c.faults([](SimFaults& f) { f.hiddenDamageNextReplies = 1; });
    const int before = c.sim.counters().blockReads;
    SettingsPage page{};
    ASSERT_EQ(c.link.ReadSettingsPage(page), 0);
    EXPECT_EQ(EncodeSettingsPage(page), truth.settingsWire);
    EXPECT_EQ(c.sim.counters().blockReads - before, 3) << "the damaged reply, the good one, the one that decides";

    c.faults([](SimFaults& f) { f.hiddenDamageNextReplies = 1; });
    LogImage log;
    ASSERT_EQ(c.link.ReadLog(Cmd::SelectStatusLog, log, int(truth.statusLog.size())), 0);
    EXPECT_EQ(Bytes(log.Data, int(truth.statusLog.size())), truth.statusLog);

    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("EEPROM.CSV"));
    c.faults([](SimFaults& f) { f.hiddenDamageNextReplies = 1; });
    ASSERT_EQ(c.link.DumpEeprom(name), 0);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), EepromDumpCsv(Bytes(truth.eeprom.data(), int(truth.eeprom.size()))));
}

// Two bridges, the first of them silent.
struct TwoBridges {
    SimDetector silent;
    SimDetector live;
    FakeBridgeGuard guard;

    TwoBridges() : silent(UnpacedSim()), live(UnpacedSim())
    {
        SimFaults quiet;
        quiet.silent = true;
        silent.setFaults(quiet);
        guard.layer->devices = {{0x10C4, 0xEA60, ProductString("S1")}, {0x10C4, 0xEA60, ProductString("S2")}};
        guard.layer->portNames[QStringLiteral("VID_10C4&PID_EA60\\S1")] = PortValue("COM3");
        guard.layer->portNames[QStringLiteral("VID_10C4&PID_EA60\\S2")] = PortValue("COM7");
        guard.layer->deviceNames[3] = silent.slavePath();
        guard.layer->deviceNames[7] = live.slavePath();
    }
};

TEST(PtyLink, ConnectTriesEveryBridgeInOrder)
{
    for (std::uint8_t remembered : {0, 9}) {  // none, or one no longer listed
        TwoBridges b;
        RememberedPort = remembered;
        TComSGD link;
        ASSERT_EQ(link.Connect(RememberedPort, 0.3f), 0);
        EXPECT_EQ(RememberedPort, 7);
        EXPECT_GT(b.silent.counters().wakeFrames, 50);  // woken for the whole wake-up time
        EXPECT_EQ(b.silent.counters().signOffs, 0);
        DeviceInfo info{};
        EXPECT_EQ(link.ReadDeviceInfo(info), 0);
        link.Disconnect(0);
        EXPECT_EQ(b.live.counters().signOffs, 1);
    }
}

// A bridge that cannot be opened (another program holds it) is passed over;
// when no other one answers, its error is what Connect reports, unless the
// operation was cancelled.
TEST(PtyLink, ConnectSkipsABridgeThatCannotBeOpened)
{
    enum class Second { Answers, Silent, Cancelled };
    for (const Second second : {Second::Answers, Second::Silent, Second::Cancelled}) {
        SCOPED_TRACE(int(second));
        TwoBridges b;
        if (second != Second::Answers)
            b.live.setFaults([] { SimFaults f; f.silent = true; return f; }());
        TComSGD holder;  // keeps the first bridge's port busy
        holder.OpenPort(3);
        RememberedPort = 0;
        TComSGD link;
        if (second == Second::Answers) {
            ASSERT_EQ(link.Connect(RememberedPort, 0.3f), 0);
            EXPECT_EQ(RememberedPort, 7);
            link.Disconnect(0);
            EXPECT_EQ(b.live.counters().signOffs, 1);
        } else if (second == Second::Silent) {
            try {
                link.Connect(RememberedPort, 0.1f);
                ADD_FAILURE() << "no PortError";
            } catch (const PortError& e) {
                EXPECT_EQ(e.kind(), ErrorKind::Busy);
                EXPECT_EQ(e.where(), b.silent.slavePath());
            }
            EXPECT_GT(b.live.counters().wakeFrames, 20);  // the second bridge was woken all the same
            EXPECT_FALSE(link.Port().isOpen());
            EXPECT_EQ(RememberedPort, 0);
        } else {
            link.SetCancelCheck([] { return true; });
            EXPECT_EQ(link.Connect(RememberedPort, 5.0f), LR::Cancelled);
            EXPECT_FALSE(link.Port().isOpen());
        }
        EXPECT_EQ(b.silent.counters().wakeFrames, 0);
    }
}

// A block reply must carry the block asked for: a reply for another block is
// 177 and is never filed under the requested index.
TEST(PtyLink, ABlockReplyForAnotherBlockIsRefused)
{
    {
        std::vector<QString> traces;  // outlives the link's last trace
        Connected c;
        c.faults([](SimFaults& f) { f.otherBlockNextReads = 1; });
        c.link.OnTrace = [&](TComSGD*, const QString& t, const QDateTime&) { traces.push_back(t); };
        LogImage image;
        image.Length = -1;
        EXPECT_EQ(c.link.ReadLog(Cmd::SelectEventLog, image, 384), 177);
        EXPECT_EQ(image.Length, -1);
        EXPECT_EQ(Bytes(image.Data, 128), QByteArray(128, '\0'));
        EXPECT_TRUE(traces.back().startsWith(QStringLiteral("[READ] ERROR_RET:81 01 "))) << traces.back().toStdString();

        SettingsPage page{};
        page.UserId[0] = 'x';
        c.faults([](SimFaults& f) { f.otherBlockNextReads = 1; });
        EXPECT_EQ(c.link.ReadSettingsPage(page), 177);
        EXPECT_EQ(page.UserId[0], 'x');
    }

    // The EEPROM dump retries a block three times: two wrong replies are
    // outlived, three end the dump.
    QTemporaryDir dir;
    for (const int wrong : {2, 3}) {
        SCOPED_TRACE(wrong);
        Connected c;
        const QString name = dir.filePath(QStringLiteral("dump%1.csv").arg(wrong));
        c.faults([&](SimFaults& f) { f.otherBlockNextReads = wrong; });
        const LinkResult r = c.link.DumpEeprom(name);
        if (wrong == 3) {
            EXPECT_EQ(r, 177);
            EXPECT_FALSE(QFile::exists(name));
            continue;
        }
        ASSERT_EQ(r, 0);
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray first = "0,";
        const SimState state = c.sim.state();
        for (int i = 0; i < 128; ++i)
            first += QByteArray::number(state.eeprom[std::size_t(i)]) + ',';
        EXPECT_EQ(file.readLine(), first + "\r\n");
    }
}

TEST(PtyLink, RememberedPortIsTheOnlyOneTried)
{
    TwoBridges b;
    RememberedPort = 3;
    TComSGD link;
    EXPECT_EQ(link.Connect(RememberedPort, 0.2f), 160);
    EXPECT_EQ(RememberedPort, 3);  // unchanged by the failure
    EXPECT_TRUE(link.Port().isOpen());  // the caller's Disconnect closes it
    link.Disconnect(160);
    EXPECT_EQ(b.live.counters().wakeFrames, 0);
    EXPECT_EQ(b.silent.counters().signOffs, 0);

    // Nobody answers anywhere: the last wake-up's status, nothing remembered.
    b.live.setFaults([] { SimFaults f; f.silent = true; return f; }());
    RememberedPort = 0;
    EXPECT_EQ(link.Connect(RememberedPort, 0.1f), 160);
    EXPECT_EQ(RememberedPort, 0);
    EXPECT_FALSE(link.Port().isOpen());
}

TEST(PtyLink, PortErrorsCarryKindCodeAndDevice)
{
    FakeBridgeGuard guard;
    TComSGD link;
    try {
        link.OpenPort(AddExtraBridgePort(QStringLiteral("/nonexistent/tty")));
        FAIL() << "no PortError";
    } catch (const PortError& e) {
        EXPECT_EQ(e.domain(), ErrorDomain::Port);
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
        EXPECT_EQ(e.systemCode(), ENOENT);
        EXPECT_EQ(e.where(), QStringLiteral("/nonexistent/tty"));
        EXPECT_EQ(PlatformErrorLine(e), QStringLiteral("/nonexistent/tty: ") + e.message() + QStringLiteral(" (Error: 2)"));
    }

    // The Qt port maps its own error enum to the kind; it knows no system code.
    TComSGD viaQt(CreateQtSerialPort());
    try {
        viaQt.OpenPort(AddExtraBridgePort(QStringLiteral("/nonexistent/tty2")));
        FAIL() << "no PortError";
    } catch (const PortError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
        EXPECT_EQ(e.systemCode(), 0);
        EXPECT_EQ(e.where(), QStringLiteral("/nonexistent/tty2"));
    }

    // The port is exclusive: a second link cannot open it meanwhile, and is
    // told that another program holds it.
    SimDetector sim(UnpacedSim());
    const int port = AddExtraBridgePort(sim.slavePath());
    link.OpenPort(port);
    TComSGD other;
    try {
        other.OpenPort(port);
        FAIL() << "no PortError";
    } catch (const PortError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Busy);
        EXPECT_EQ(e.where(), sim.slavePath());
    }
    link.ClosePort();
    EXPECT_NO_THROW(other.OpenPort(port));
}

// A reply left in the port by an earlier user must not pass for an answer to
// the next wake-up: opening the port discards it, with either port.
TEST(PtyLink, StaleInputIsDiscardedOnOpen)
{
    for (bool qt : {false, true}) {
        SimDetector sim(UnpacedSim());
        FakeBridgeGuard guard;
        const int port = AddExtraBridgePort(sim.slavePath());
        auto makePort = [qt] { return qt ? CreateQtSerialPort() : CreateSystemSerialPort(); };
        {
            TComSGD first(makePort());
            first.OpenPort(port);
            ASSERT_EQ(first.WakeUp(2.0f), 0);
            const std::uint8_t probe[] = {0xE2, 0x95};
            first.Port().write(probe, 2);  // its EA B5 is never read
            ASSERT_TRUE(first.Port().waitForBytes(2, SteadyClock::now() + std::chrono::seconds(1)));
            first.ClosePort();
        }
        SimFaults quiet;
        quiet.silent = true;
        sim.setFaults(quiet);
        TComSGD second(makePort());
        second.OpenPort(port);
        EXPECT_EQ(second.WakeUp(0.05f), 160) << (qt ? "qt" : "system");
    }
}

TEST(PtyLink, QtPortTalksToTheDetectorToo)
{
    Connected c(UnpacedSim(), CreateQtSerialPort());
    SettingsPage settings{};
    SensorPage sensor{};
    EXPECT_EQ(c.link.ReadSettingsPage(settings), 0);
    EXPECT_EQ(c.link.ReadSensorPage(sensor), 0);
    LogImage status;
    EXPECT_EQ(c.link.ReadLog(0x62, status, 896), 0);
    EXPECT_EQ(Bytes(status.Data, 896), c.sim.state().statusLog);
    c.faults([](SimFaults& f) { f.silentCommands = {0xA0}; });
    DeviceInfo info{};
    EXPECT_EQ(c.link.ReadDeviceInfo(info), 162);
    EXPECT_EQ(c.link.Ping(), 0);
}

TEST(PtyLink, PacedLineStillConnects)
{
    Connected c(SimDetector::Options{});
    SettingsPage settings{};
    EXPECT_EQ(c.link.ReadSettingsPage(settings), 0);
}

}  // namespace
