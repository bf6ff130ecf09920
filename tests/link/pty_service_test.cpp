// The service functions against the simulated detector: what it received,
// what it did, and whether the connection ended with the sign-off.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "BridgeFake.h"
#include "ConfigFile.h"
#include "ServiceFunctions.h"
#include "SimOnBridge.h"
#include "SimRequests.h"

namespace {

// Options for an unpaced simulated detector. The flag decides whether it counts as able to
// hibernate; only the refusal test passes false.
SimDetector::Options Unpaced(bool hibernation = true)
{
    SimDetector::Options o = UnpacedSim();
    o.hibernation = hibernation;
    return o;
}

// One simulated detector with its link. The counters run from construction and are not reset
// between operations, so commands() holds everything the bench received, sign-offs included, and a
// second operation appends to the first.
struct Bench : SimOnBridge {
    explicit Bench(const SimDetector::Options& options = Unpaced()) : SimOnBridge(options) {}
    void faults(const SimFaults& f) { sim.setFaults(f); }
    std::vector<QByteArray> frames() const { return ReceivedFrames(sim.counters()); }
    std::vector<int> commands() const { return ReceivedCommands(sim.counters()); }
    // The index is the frame's position in commands(), so the two can be read side by side. at()
    // throws on an index past the end, so a missing frame fails the test instead of reading
    // foreign memory.
    QByteArray request(int index) const { return frames().at(std::size_t(index)); }
    int signOffs() const { return sim.counters().signOffs; }
};

using Cmds = std::vector<int>;

// A context whose waits end at once.
struct NoWaitContext : DirectOperationContext {
    // The cancel request stands before any operation starts, so a hold or pause ends at once. It
    // does not turn a result into a failure: the output tests below still expect 0 with this
    // context.
    NoWaitContext() { RequestCancel(); }
};

}  // namespace

TEST(ServiceFunctions, RefusalsBecomeTheFunctionsOwnResults)
{
    // Only 177, the detector's error answer, gets the function's own code. Success, a NAK (176)
    // and no response (162) pass through unchanged.
    const std::pair<LinkResult, LinkResult> turnOff[] = {{0, 0}, {177, 193}, {176, 176}, {162, 162}};
    for (const auto& [in, out] : turnOff)
        EXPECT_EQ(TurnOffReportResult(in), out);
    EXPECT_EQ(CalibrationReportResult(177), 194);
    EXPECT_EQ(CalibrationReportResult(146), 146);
    EXPECT_EQ(HibernateReportResult(177), 195);
    EXPECT_EQ(HibernateReportResult(160), 160);
    // The codes do not follow the order of the tags, and a tag outside 1 to 4, on either side,
    // gives 0.
    const std::pair<int, int> tags[] = {{1, 16}, {2, 49}, {3, 50}, {4, 32}, {0, 0}, {5, 0}};
    for (const auto& [tag, code] : tags)
        EXPECT_EQ(OutputTestCode(tag), code) << tag;
}

TEST(ServiceFunctions, TurnOffEndsWithoutSignOffUnlessItFailed)
{
    {
        Bench b;
        EXPECT_EQ(RunDeviceOperation(b.link, Operations::TurnOff, [](TComSGD& l) { return TurnOff(l, {}); }), 0);
        // The identity, the backup of both pages, then the power mode.
        EXPECT_EQ(b.commands(), (Cmds{0xA0, 0x5F, 0x80, 0x80, 0x50, 0x80, 0x80, 0x1A}));
        EXPECT_EQ(b.sim.state().lastPowerMode, 0x1A);
        // A successful turn-off sends no 0xE3, yet the port must still be closed.
        EXPECT_EQ(b.signOffs(), 0);
        EXPECT_FALSE(b.link.Port().isOpen());
    }
    {
        // The detector refuses: reported as 193, and the answering detector signs off.
        Bench b;
        SimFaults f;
        // The error answer applies to the power mode command alone, so identification and backup
        // pass and the failure comes from the last step.
        f.errorCommands = {0x1A};
        b.faults(f);
        const LinkResult r = RunDeviceOperation(b.link, Operations::TurnOff, [](TComSGD& l) { return TurnOff(l, {}); });
        // The operation itself returns the link's 177. Turning it into 193 is a separate step that
        // the caller makes afterwards.
        EXPECT_EQ(r, 177);
        EXPECT_EQ(TurnOffReportResult(r), 193);
        EXPECT_EQ(b.commands(), (Cmds{0xA0, 0x5F, 0x80, 0x80, 0x50, 0x80, 0x80, 0x1A, 0xE3}));
    }
    {
        // Another model is not turned off.
        SimDetector::Options o = Unpaced();
        // The model is checked right after the identity, before the backup: the frames are 0xA0
        // and then the sign-off, since 146 also means that the detector answered.
        o.modelCode = 2;
        Bench b(o);
        EXPECT_EQ(RunDeviceOperation(b.link, Operations::TurnOff, [](TComSGD& l) { return TurnOff(l, {}); }), 146);
        EXPECT_EQ(b.commands(), (Cmds{0xA0, 0xE3}));
    }
}

TEST(ServiceFunctions, OutputTestsSendTheirCodesWithoutIdentifying)
{
    // Runs one past the last valid tag on purpose: OutputTestCode(5) is 0, for which no test
    // command goes out and the result is still 0.
    for (int tag = 1; tag <= 5; ++tag) {
        SCOPED_TRACE(tag);
        Bench b;
        NoWaitContext ctx;
        EXPECT_EQ(RunDeviceOperation(b.link, Operations::OutputTest,
                                     [&](TComSGD& l) { return TestOutputAndHold(l, ctx, OutputTestCode(tag)); }),
                  0);
        if (tag <= 4) {
            EXPECT_EQ(b.commands(), (Cmds{0x30, 0xE3}));
            // Byte 0 of a frame is the command and byte 1 its parameter, so tag 2 must put 49
            // (0x31) behind 0x30.
            EXPECT_EQ(std::uint8_t(b.request(0)[1]), OutputTestCode(tag));
        } else {
            EXPECT_EQ(b.commands(), (Cmds{0xE3}));  // another tag sends nothing
        }
    }
}

TEST(ServiceFunctions, OutputTestHoldsTheLinkOpenAfterTheCommand)
{
    Bench b;
    // An uncancelled context, because here the hold has to really take place.
    DirectOperationContext ctx;
    // Both are set inside the callback. If it never ran they would both stay at the clock's epoch,
    // and the difference of zero would fail the check below.
    std::chrono::steady_clock::time_point accepted, closed;
    RunDeviceOperation(b.link, Operations::OutputTest, [&](TComSGD& l) {
        const LinkResult r = l.TestOutput(OutputTestCode(1));
        accepted = std::chrono::steady_clock::now();
        EXPECT_EQ(r, 0);
        // The command again, through the sequence, so the hold follows it.
        const LinkResult held = TestOutputAndHold(l, ctx, OutputTestCode(1));
        closed = std::chrono::steady_clock::now();
        return held;
    });
    // The span also covers the second command's exchange, so it can only serve as a lower bound
    // for the hold.
    EXPECT_GE(closed - accepted, kOutputTestHold);
    EXPECT_EQ(b.commands(), (Cmds{0x30, 0x30, 0xE3}));

    // A refused test is not held and ends with the sign-off.
    Bench refused;
    SimFaults f;
    f.nakCommands = {0x30};
    refused.faults(f);
    // Not cancelled either, so an early return below can only come from the refusal and not from a
    // shortened wait.
    DirectOperationContext waiting;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(RunDeviceOperation(refused.link, Operations::OutputTest,
                                 [&](TComSGD& l) { return TestOutputAndHold(l, waiting, 16); }),
              176);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, kOutputTestHold);
    EXPECT_EQ(refused.signOffs(), 1);
}

TEST(ServiceFunctions, LogoIsWrittenPaddedAndCommitted)
{
    // The text always fills a field of 16 bytes: "ABC" gets 13 zero bytes behind it, and the 19
    // characters of the last case lose "XYZ".
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"ABC", QByteArray("ABC") + QByteArray(13, '\0')},
        {"", QByteArray(16, '\0')},
        {"0123456789ABCDEFXYZ", "0123456789ABCDEF"},
    };
    for (const auto& [text, sent] : cases) {
        SCOPED_TRACE(text.constData());
        Bench b;
        EXPECT_EQ(
            RunDeviceOperation(b.link, Operations::Logo, [&](TComSGD& l) { return WriteAndCommitLogo(l, text); }), 0);
        // The backup (identity and both pages), the logo and its commit, the
        // settings page read back.
        EXPECT_EQ(b.commands(), (Cmds{0xA0, 0x5F, 0x80, 0x80, 0x50, 0x80, 0x80, 0x72, 0, 0xA1, 0x5F, 0x80, 0x80, 0xE3}));
        // Frame 8 follows 0x72 and is listed as command 0 because it has no command byte: the text
        // starts at its first byte.
        EXPECT_EQ(b.request(8).left(16), sent);
        const SettingsPage page = SettingsPageFromWire(b.sim.state().settingsWire);
        // The explicit length brings the zero padding into the comparison; without it the array
        // would end at the first zero byte.
        EXPECT_EQ(QByteArray(page.LogoText, 16), sent);
    }
}

TEST(ServiceFunctions, CalibrationStartAndLogResetIdentifyFirst)
{
    {
        Bench b;
        EXPECT_EQ(RunDeviceOperation(b.link, Operations::CalibrationStart,
                                     [](TComSGD& l) { return StartCalibration(l, {}); }),
                  0);
        // After the backup the sensor page is selected once more with 0x50, without being read,
        // directly before the start command 0x42.
        EXPECT_EQ(b.commands(), (Cmds{0xA0, 0x5F, 0x80, 0x80, 0x50, 0x80, 0x80, 0x50, 0x42, 0xE3}));
        EXPECT_TRUE(b.sim.state().calibrationRunning);
    }
    {
        Bench b;
        SimFaults f;
        f.errorCommands = {0x42};
        b.faults(f);
        const LinkResult r =
            RunDeviceOperation(b.link, Operations::CalibrationStart, [](TComSGD& l) { return StartCalibration(l, {}); });
        EXPECT_EQ(CalibrationReportResult(r), 194);
        EXPECT_EQ(b.signOffs(), 1);  // the detector answered, so it signs off
    }
    {
        Bench b;
        EXPECT_EQ(RunDeviceOperation(b.link, Operations::LogReset, [](TComSGD& l) { return ResetAllLogs(l, {}); }), 0);
        EXPECT_EQ(b.commands(), (Cmds{0xA0, 0x5F, 0x80, 0x80, 0x50, 0x80, 0x80, 0x60, 0xE3}));
        // Frame 7 is the reset command 0x60, sent with parameter 1.
        EXPECT_EQ(std::uint8_t(b.request(7)[1]), 1);
        const SimState s = b.sim.state();
        EXPECT_EQ(s.logResets, 1);
        // A reset log keeps its length and has every byte at 0xFF.
        EXPECT_EQ(s.eventLog, QByteArray(s.eventLog.size(), char(0xFF)));
    }
}

namespace {

// Runs the phases as the command line does and records what was asked.
struct HibernateRun {
    // Held by reference, so the bench must outlive the run. Several runs on one bench add to the
    // same counters.
    Bench& bench;
    int questions = 0;
    int refusals = 0;
    bool answer = true;
    // Phases in the order they ran, each with the result after translation, as a user would be
    // told it.
    std::vector<std::pair<HibernatePhase, LinkResult>> reported{};

    // The caller owns confirmed and passes it in again for the next run. That is how an earlier
    // yes is remembered, and clearing it makes the flow ask again.
    HibernateEnd run(bool& confirmed)
    {
        HibernateFlow flow;
        flow.runPhase = [this](HibernatePhase phase, const std::function<LinkResult(TComSGD&)>& commands) {
            // Each phase is an operation with a connection of its own, which is why the reading
            // phase signs off before the power mode phase identifies the detector again.
            LinkResult r = RunDeviceOperation(bench.link, HibernatePhaseOperation(phase), commands);
            // Only the power mode phase has its own code for a refusal. A failed reading phase
            // keeps the link's result, for example 176.
            if (phase == HibernatePhase::PowerMode)
                r = HibernateReportResult(r);
            reported.emplace_back(phase, r);
            return std::optional<LinkResult>(r);
        };
        flow.tellNotCapable = [this] { ++refusals; };
        flow.confirm = [this] {
            ++questions;
            return answer;
        };
        return RunHibernate(flow, confirmed);
    }
};

}  // namespace

TEST(Hibernate, AsksOnceThenHibernatesWithoutSignOff)
{
    Bench b;
    HibernateRun run{b};
    bool confirmed = false;
    EXPECT_EQ(run.run(confirmed), HibernateEnd::Sent);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(run.questions, 1);
    // Reading phase: identity and both pages, signed off; then the backup
    // of the power mode's connection and the power mode.
    EXPECT_EQ(b.commands(), (Cmds{0xA0, 0x5F, 0x80, 0x80, 0x50, 0x80, 0x80, 0xE3, 0xA0, 0x5F, 0x80, 0x80, 0x50, 0x80, 0x80, 0x1D}));
    EXPECT_EQ(b.signOffs(), 1);
    EXPECT_EQ(b.sim.state().lastPowerMode, 0x1D);

    // While confirmed, a second Hibernate asks nothing.
    EXPECT_EQ(run.run(confirmed), HibernateEnd::Sent);
    EXPECT_EQ(run.questions, 1);
    // Once cleared (another operation ran), it asks again.
    confirmed = false;
    run.answer = false;
    // The counters still hold the two earlier runs, so the frames of the declined run are cut out
    // from this position on.
    const int framesBefore = int(b.commands().size());
    // The question comes after the reading phase, so a decline still costs one complete read with
    // its sign-off.
    EXPECT_EQ(run.run(confirmed), HibernateEnd::Declined);
    EXPECT_EQ(run.questions, 2);
    EXPECT_FALSE(confirmed);
    const Cmds all = b.commands();
    const Cmds afterDecline(all.begin() + framesBefore, all.end());
    EXPECT_EQ(afterDecline, (Cmds{0xA0, 0x5F, 0x80, 0x80, 0x50, 0x80, 0x80, 0xE3}));  // no 0x1D
}

TEST(Hibernate, RefusesADetectorThatCannotHibernate)
{
    Bench b(Unpaced(false));
    HibernateRun run{b};
    bool confirmed = false;
    EXPECT_EQ(run.run(confirmed), HibernateEnd::NotCapable);
    EXPECT_EQ(run.refusals, 1);
    // Capability is settled from what was read before anything is asked, so the user is never
    // asked to confirm something the detector cannot do.
    EXPECT_EQ(run.questions, 0);
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(b.commands(), (Cmds{0xA0, 0x5F, 0x80, 0x80, 0x50, 0x80, 0x80, 0xE3}));
    ASSERT_EQ(run.reported.size(), 1u);
}

TEST(Hibernate, FailuresOfEitherPhaseAreReported)
{
    {
        Bench b;
        SimFaults f;
        f.nakCommands = {0x5F};
        b.faults(f);
        HibernateRun run{b};
        bool confirmed = false;
        EXPECT_EQ(run.run(confirmed), HibernateEnd::ReadFailed);
        EXPECT_EQ(run.questions, 0);
        ASSERT_EQ(run.reported.size(), 1u);
        EXPECT_EQ(run.reported[0], std::make_pair(HibernatePhase::Reading, LinkResult(176)));
    }
    {
        Bench b;
        SimFaults f;
        // The reading phase does not use 0x1D and passes. The power mode phase gets 177, which is
        // recorded as 195.
        f.errorCommands = {0x1D};
        b.faults(f);
        HibernateRun run{b};
        bool confirmed = false;
        EXPECT_EQ(run.run(confirmed), HibernateEnd::Failed);
        ASSERT_EQ(run.reported.size(), 2u);
        EXPECT_EQ(run.reported[1], std::make_pair(HibernatePhase::PowerMode, LinkResult(195)));
        // A failed hibernation ends with the normal sign-off.
        EXPECT_EQ(b.signOffs(), 2);
    }
}

namespace {

struct ConfigureRun {
    // One entry for each completed read of the pages, so its size tells how far the sequence came.
    std::vector<PageImage> read;
    std::vector<PageImage> composed;
    // The hooks keep a pointer to this object, which must stay alive and in place while they are
    // in use.
    ConfigureHooks hooks()
    {
        ConfigureHooks h;
        h.pagesRead = [this](const PageImage& p) { read.push_back(p); };
        h.pagesComposed = [this](const PageImage& p) { composed.push_back(p); };
        return h;
    }
};

}  // namespace

TEST(ConfigureFromFile, AnotherSensorTypeWritesNothing)
{
    Bench b;
    ConfigureRun run;
    NoWaitContext ctx;
    const SimState before = b.sim.state();
    // The detector has to be read before its sensor type can be compared, so the refusal with 147
    // comes after the full read but before anything is composed.
    EXPECT_EQ(ConfigureFromFile(b.link, ctx, DistinctConfigImage(2), run.hooks()), 147);
    EXPECT_EQ(b.commands(), (Cmds{0xA0, 0x5F, 0x80, 0x80, 0x50, 0x80, 0x80, 0xE3}));
    EXPECT_EQ(run.read.size(), 1u);
    EXPECT_TRUE(run.composed.empty());
    EXPECT_EQ(b.sim.state().settingsWire, before.settingsWire);
    EXPECT_EQ(b.sim.state().sensorWire, before.sensorWire);

    // A file of only 128 bytes carries the default sensor part, type code 1.
    const PageImage half = ConfigFileImage(QByteArray(128, char(0)));
    SimDetector::Options o = Unpaced();
    Bench other(o);
    other.sim.withState([](SimState& s) {
        SensorPage p = SensorPageFromWire(s.sensorWire);
        // Moves the detector away from type code 1, so that the file's default sensor part no
        // longer matches it.
        p.SensorCode = 3;
        s.sensorWire = EncodeSensorPage(p);
    });
    EXPECT_EQ(ConfigureFromFile(other.link, ctx, half, run.hooks()), 147);
}

TEST(ConfigureFromFile, SameSensorTypeTakesTheFileAndKeepsTheIdentity)
{
    Bench b;
    ConfigureRun run;
    DirectOperationContext ctx;
    // Taken before the operation: it supplies the identity that must survive and the bytes
    // expected outside the written extents.
    const SimState before = b.sim.state();
    const PageImage detector{SettingsPageFromWire(before.settingsWire), SensorPageFromWire(before.sensorWire)};
    const PageImage file = DistinctConfigImage(detector.Sensor.SensorCode);
    const PageImage expected = ComposeConfiguredImage(file, detector);

    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(ConfigureFromFile(b.link, ctx, file, run.hooks()), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));  // the settle before the re-read

    // Read (the backup too), identify again, write both extents, each read
    // back, the logo without its commit, sign off; then after the pause the
    // read-back.
    EXPECT_EQ(b.commands(), (Cmds{0xA0, 0x5F, 0x80, 0x80, 0x50, 0x80, 0x80, 0xA0, 0x5F, 0x90, 0x91, 0x5F, 0x80, 0x80, 0x50, 0x90, 0x91,
                                  0x50, 0x80, 0x80, 0x72, 0, 0xE3, 0xA0, 0x5F, 0x80, 0x80, 0x50, 0x80, 0x80, 0xE3}));
    // Frames 9 and 15 announce the two writes, and their parameter is the number of bytes: 33 for
    // the settings page, 53 for the sensor page.
    EXPECT_EQ(std::uint8_t(b.request(9)[1]), 33);
    EXPECT_EQ(std::uint8_t(b.request(15)[1]), 53);
    // Frame 21 is the logo text, which must be the detector's own and not the file's.
    EXPECT_EQ(b.request(21).left(16), QByteArray(detector.Settings.LogoText, 16));

    // The detector now holds the composed image in the written extents and its
    // own bytes elsewhere, byte for byte.
    const SimState after = b.sim.state();
    const WirePage settings = EncodeSettingsPage(expected.Settings);
    const WirePage sensor = EncodeSensorPage(expected.Sensor);
    for (int i = 0; i < 128; ++i) {
        // The boundary is exact: settings byte 32 comes from the composed image and byte 33 is
        // still the old one; for the sensor page the same holds at 52 and 53.
        EXPECT_EQ(after.settingsWire[i], i < 33 ? settings[i] : before.settingsWire[i]) << "settings byte " << i;
        EXPECT_EQ(after.sensorWire[i], i < 53 ? sensor[i] : before.sensorWire[i]) << "sensor byte " << i;
    }
    const SettingsPage now = SettingsPageFromWire(after.settingsWire);
    // The expected image comes from ComposeConfiguredImage itself, so these checks compare with
    // the detector's earlier values and with fixed numbers, to catch a mistake in the composing
    // too.
    EXPECT_EQ(std::memcmp(now.UserId, detector.Settings.UserId, 6), 0);
    EXPECT_EQ(std::memcmp(now.SerialNumber, detector.Settings.SerialNumber, 10), 0);
    EXPECT_EQ(now.HardwareVersion, detector.Settings.HardwareVersion);
    EXPECT_EQ(std::memcmp(now.LogoText, detector.Settings.LogoText, 16), 0);
    EXPECT_EQ(now.LifeRemaining, detector.Settings.LifeRemaining);
    EXPECT_EQ(now.Options, 0x0B);
    EXPECT_EQ(SensorPageFromWire(after.sensorWire).HighAlarm, 222);

    ASSERT_EQ(run.composed.size(), 1u);
    EXPECT_EQ(std::memcmp(&run.composed[0], &expected, sizeof expected), 0);
    ASSERT_EQ(run.read.size(), 2u);
    // The second read is the one after the pause, so it must show the pages as the detector now
    // holds them.
    EXPECT_EQ(EncodeSettingsPage(run.read[1].Settings), after.settingsWire);
}

TEST(ConfigureFromFile, AFailedReReadIsTheResult)
{
    Bench b;
    ConfigureRun run;
    NoWaitContext ctx;
    const PageImage detector{SettingsPageFromWire(b.sim.state().settingsWire),
                             SensorPageFromWire(b.sim.state().sensorWire)};
    // The write succeeds; from then on the detector refuses identification,
    // whose long reply then never comes.
    int reads = 0;
    ConfigureHooks hooks = run.hooks();
    hooks.display.clear = [&] {
        // Counts calls of the clear hook. The third comes after the write and before the re-read,
        // which the checks below confirm: the new alarm is stored, but only one read was
        // completed.
        if (++reads == 3) {
            SimFaults f;
            // The result is 162 and not 176 because a valid status pair in front of a data reply
            // is set aside as a late answer, and nothing follows it.
            f.nakCommands = {0xA0};
            b.faults(f);
        }
    };
    EXPECT_EQ(ConfigureFromFile(b.link, ctx, DistinctConfigImage(detector.Sensor.SensorCode), hooks), 162);
    // A nonzero result therefore does not mean that the detector is unchanged.
    EXPECT_EQ(SensorPageFromWire(b.sim.state().sensorWire).HighAlarm, 222);  // written
    EXPECT_EQ(run.read.size(), 1u);
}
