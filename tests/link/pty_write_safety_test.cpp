// What the operation path does around every write against the simulated
// detector: the backup read first (no write at all when it fails), every
// page write and stored logo read back (a write the detector does not hold
// fails and names its fields), and what the observer is handed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "CommandCodes.h"
#include "ConnectionGuard.h"
#include "FirmwareFixture.h"
#include "FirmwareUpgrade.h"
#include "SensorCalSequences.h"
#include "Sequences.h"
#include "ServiceFunctions.h"
#include "SimOnBridge.h"

namespace {

// Keeps the draft of the last operation it heard of, and of the last one
// that writes.
struct DraftObserver : OperationObserver {
    std::vector<std::string> closed;
    OperationDraft last;
    OperationDraft lastWrite;
    void Connected(const DeviceOperation&, TComSGD&) override {}
    void Closed(const DeviceOperation& op, LinkResult r, OperationDraft& draft) override
    {
        closed.push_back(std::string(op.name) + " " + std::to_string(r));
        last = draft;
        if (op.writes)
            lastWrite = draft;
    }
};

struct Bench : SimOnBridge {
    DraftObserver observer;
    DirectOperationContext ctx;
    Bench() { ctx.setObserver(&observer); }

    LinkResult run(const DeviceOperation& op, const std::function<LinkResult(TComSGD&)>& commands)
    {
        return RunDeviceOperation(link, op, commands, &ctx);
    }
    int sent(std::uint8_t cmd) const { return sim.counters().commands[cmd]; }
};

// The window's Write Device: identification, then both pages of mode 0.
LinkResult WriteDevice(TComSGD& l, const PageImage& image)
{
    DeviceInfo info{};
    const LinkResult r = IdentifyDevice(l, info);
    return r == LR::Success ? WritePagesWithRetries(l, image, 0) : r;
}

PageImage PagesOf(const SimState& s)
{
    return {SettingsPageFromWire(s.settingsWire), SensorPageFromWire(s.sensorWire)};
}

// Every kind of write of the window and the command line, each over the path.
struct WriteCase {
    const char* what;
    std::function<LinkResult(Bench&)> run;
};

std::vector<WriteCase> WriteCases()
{
    return {
        {"write device",
         [](Bench& b) {
             PageImage image = PagesOf(b.sim.state());
             image.Sensor.HighAlarm = 333;
             return b.run(Operations::WriteDevice, [&](TComSGD& l) { return WriteDevice(l, image); });
         }},
        {"logo", [](Bench& b) { return b.run(Operations::Logo, [](TComSGD& l) { return WriteAndCommitLogo(l, "NEW LOGO"); }); }},
        {"log reset", [](Bench& b) { return b.run(Operations::LogReset, [](TComSGD& l) { return ResetAllLogs(l, {}); }); }},
        {"calibration", [](Bench& b) { return b.run(Operations::CalibrationStart, [](TComSGD& l) { return StartCalibration(l, {}); }); }},
        {"turn off", [](Bench& b) { return b.run(Operations::TurnOff, [](TComSGD& l) { return TurnOff(l, {}); }); }},
        {"hibernate", [](Bench& b) { return b.run(Operations::Hibernate, [](TComSGD& l) { return PowerDown(l, Cmd::Hibernate); }); }},
        {"span gas change", [](Bench& b) { return ChangeSpanGas(b.link, b.ctx, 777).result; }},
        {"firmware", [](Bench& b) { return RunFirmwareTransfer(b.link, b.ctx, TestImage{}.bytes()); }},
    };
}

// The commands that change the detector.
constexpr std::uint8_t kWriting[] = {Cmd::AnnounceWrite, Cmd::WriteData,          Cmd::LogoFollows,
                                     Cmd::StoreLogo,     Cmd::ResetLogs,          Cmd::CalibrateFull,
                                     Cmd::TurnOff,       Cmd::Hibernate,          Cmd::BeginFirmwareUpgrade};

TEST(WriteSafety, EveryWriteIsPrecededByTheBackupOfIdentityAndBothPages)
{
    for (const WriteCase& c : WriteCases()) {
        SCOPED_TRACE(c.what);
        Bench b;
        const SimState before = b.sim.state();
        EXPECT_EQ(c.run(b), 0);
        const OperationDraft& d = b.observer.lastWrite;
        EXPECT_TRUE(d.wrote);
        ASSERT_TRUE(d.identity && d.settingsBefore && d.sensorBefore);
        EXPECT_EQ(std::memcmp(&*d.identity, &before.info, sizeof before.info), 0);
        EXPECT_EQ(*d.settingsBefore, before.settingsWire);
        EXPECT_EQ(*d.sensorBefore, before.sensorWire);
        // The identity and both pages were read before the first command that
        // changes anything.
        std::set<std::uint8_t> readFirst;
        bool wrote = false;
        for (const QByteArray& request : b.sim.counters().requests) {
            const std::uint8_t cmd = std::uint8_t(request[0]);
            if (std::find(std::begin(kWriting), std::end(kWriting), cmd) != std::end(kWriting)) {
                wrote = true;
                break;
            }
            readFirst.insert(cmd);
        }
        EXPECT_TRUE(wrote);
        for (std::uint8_t cmd : {Cmd::ReadDeviceInfo, Cmd::SelectSettingsPage, Cmd::SelectSensorPage, Cmd::ReadBlock}) {
            EXPECT_TRUE(readFirst.count(cmd)) << "command " << int(cmd);
        }
    }
}

TEST(WriteSafety, ABackupThatCannotBeReadStopsTheWriteWithNothingSent)
{
    for (const WriteCase& c : WriteCases()) {
        SCOPED_TRACE(c.what);
        Bench b;
        // The detector refuses the settings page: the backup cannot be read.
        b.faults([](SimFaults& f) { f.errorCommands = {Cmd::SelectSettingsPage}; });
        const SimState before = b.sim.state();
        EXPECT_EQ(c.run(b), LR::BackupFailed);
        EXPECT_EQ(b.observer.lastWrite.backupResult, LR::Error);
        EXPECT_FALSE(b.observer.lastWrite.wrote);
        for (std::uint8_t cmd : kWriting) {
            EXPECT_EQ(b.sent(cmd), 0) << "command " << int(cmd);
        }
        const SimState after = b.sim.state();
        EXPECT_EQ(after.settingsWire, before.settingsWire);
        EXPECT_EQ(after.sensorWire, before.sensorWire);
        EXPECT_EQ(after.lastPowerMode, before.lastPowerMode);
        EXPECT_EQ(after.logResets, 0);
        EXPECT_FALSE(after.calibrationRunning);
        // The detector answered the refusal: it is signed off.
        EXPECT_EQ(b.sim.counters().signOffs, 1);
    }
    // A backup that got no answer ends as a detector that stopped answering.
    Bench b;
    b.faults([](SimFaults& f) { f.silentCommands = {Cmd::SelectSettingsPage}; });
    EXPECT_EQ(WriteCases().front().run(b), LR::BackupFailed);
    EXPECT_EQ(b.observer.lastWrite.backupResult, LR::NoResponse);
    EXPECT_EQ(b.sent(Cmd::WriteData), 0);
    EXPECT_EQ(b.sim.counters().signOffs, 0);
}

TEST(WriteSafety, PagesReadEarlierInTheConnectionAreTheBackup)
{
    // The span gas change reads the sensor page itself: only the identity
    // and the settings page are added before its write.
    Bench b;
    ASSERT_EQ(ChangeSpanGas(b.link, b.ctx, 500).result, 0);
    EXPECT_EQ(b.sent(Cmd::ReadDeviceInfo), 1);
    EXPECT_EQ(b.sent(Cmd::SelectSettingsPage), 1);
    // read, write, the write's read-back, the read-back after the pause
    EXPECT_EQ(b.sent(Cmd::SelectSensorPage), 4);
    EXPECT_EQ(b.observer.closed, (std::vector<std::string>{"span-gas-change 0", "span-gas-read-back 0"}));
}

TEST(WriteSafety, WritesThatReadBackAsWrittenPassAndLeaveTheDetectorsPagesAsAfter)
{
    Bench b;
    PageImage image = PagesOf(b.sim.state());
    image.Sensor.HighAlarm = 444;
    std::memcpy(image.Settings.UserId, "TECH99", 6);
    ASSERT_EQ(b.run(Operations::WriteDevice, [&](TComSGD& l) { return WriteDevice(l, image); }), 0);
    const OperationDraft& d = b.observer.last;
    ASSERT_TRUE(d.settingsAfter && d.sensorAfter);
    EXPECT_EQ(*d.settingsAfter, b.sim.state().settingsWire);
    EXPECT_EQ(*d.sensorAfter, b.sim.state().sensorWire);
    EXPECT_NE(*d.sensorAfter, *d.sensorBefore);
    EXPECT_TRUE(d.differingFields.isEmpty());
    EXPECT_FALSE(d.spanGasWritten);  // mode 0 ends before the span gas
}

TEST(WriteSafety, AWriteTheDetectorDoesNotHoldFailsNamingItsFields)
{
    struct Case {
        const char* what;
        std::function<void(PageImage&)> change;
        LinkResult result;
        QStringList fields;
        int dataFrames;  // 0x91 sent: the first page that does not hold ends the write
    };
    const Case cases[] = {
        {"user id and high alarm", [](PageImage& p) { std::memcpy(p.Settings.UserId, "TECH99", 6); p.Sensor.HighAlarm = 444; },
         LR::VerifyFailed, {"UserId"}, 1},
        {"alarms only", [](PageImage& p) { p.Sensor.HighAlarm = 444; p.Sensor.LowAlarm = 1; },
         LR::VerifyFailed, {"HighAlarm", "LowAlarm"}, 2},
        // Writing what the detector already holds needs nothing stored.
        {"no change", [](PageImage&) {}, LR::Success, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        b.faults([](SimFaults& f) { f.ignoreWrites = true; });
        PageImage image = PagesOf(b.sim.state());
        c.change(image);
        EXPECT_EQ(b.run(Operations::WriteDevice, [&](TComSGD& l) { return WriteDevice(l, image); }), c.result);
        EXPECT_EQ(b.observer.last.differingFields, c.fields);
        EXPECT_EQ(b.ctx.resultDetail(), c.fields.join(QStringLiteral(", ")));
        EXPECT_EQ(b.sent(Cmd::WriteData), c.dataFrames) << "a page that does not hold is not written again";
        EXPECT_EQ(b.sim.counters().signOffs, 1);
    }

    // The logo: read back from the settings page after its store.
    Bench b;
    b.faults([](SimFaults& f) { f.ignoreWrites = true; });
    EXPECT_EQ(b.run(Operations::Logo, [](TComSGD& l) { return WriteAndCommitLogo(l, "ACME"); }), LR::VerifyFailed);
    EXPECT_EQ(b.observer.last.differingFields, QStringList{"LogoText"});
    // The span gas change: its one sensor page write.
    Bench s;
    s.faults([](SimFaults& f) { f.ignoreWrites = true; });
    const SpanGasChange change = ChangeSpanGas(s.link, s.ctx, 777);
    EXPECT_EQ(change.result, LR::VerifyFailed);
    EXPECT_EQ(s.ctx.resultDetail(), QStringLiteral("SpanGas"));
    EXPECT_TRUE(s.observer.lastWrite.spanGasWritten);
}

TEST(WriteSafety, OperationsAreToldToTheSessionObserverWhenTheirContextNamesNone)
{
    DraftObserver session;
    SetSessionObserver(&session);
    Bench b;
    DirectOperationContext plain;
    EXPECT_EQ(RunDeviceOperation(b.link, Operations::ReadDevice, [](TComSGD& l) {
        PageImage p{};
        return ReadDevicePages(l, {}, p);
    }, &plain), 0);
    // A read: what it read is the draft's before, and nothing is after.
    EXPECT_TRUE(session.last.identity && session.last.settingsBefore && session.last.sensorBefore);
    EXPECT_FALSE(session.last.wrote || session.last.settingsAfter || session.last.sensorAfter);
    EXPECT_EQ(RunDeviceOperation(b.link, Operations::EventLog, {}), 0);
    // A context's own observer is told instead.
    EXPECT_EQ(b.run(Operations::OutputTest, {}), 0);
    SetSessionObserver(nullptr);
    EXPECT_EQ(session.closed, (std::vector<std::string>{"read-device 0", "event-log 0"}));
    EXPECT_EQ(b.observer.closed, (std::vector<std::string>{"output-test 0"}));
}

}  // namespace
