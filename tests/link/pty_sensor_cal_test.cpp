// The sensor tools' sequences against the simulated detector: the check before
// a calibration, the calibration watch with a connection per step (scripted
// and random status sequences, refusals, silence, cancel), and the span gas
// change with its read-back.
#include <gtest/gtest.h>

#include <random>

#include "BridgeFake.h"
#include "CalibrationScripts.h"
#include "MessageTable.h"
#include "SensorCalSequences.h"
#include "Settings.h"
#include "SimDetector.h"

namespace {

using namespace std::chrono_literals;

struct Detector {
    SimDetector sim;
    TComSGD link;
    FakeBridgeGuard guard;
    DirectOperationContext ctx;

    Detector() : sim([] {
        SimDetector::Options o;
        o.pacing = false;
        return o;
    }())
    {
        AddExtraBridgePort(sim.slavePath());
        SetOnlyExtraBridgePorts(true);
        RememberedPort = 0;
    }
    SensorPage page() const { return SensorPageFromWire(sim.state().sensorWire); }
};

// Polls a few milliseconds apart, so that a whole watch takes well under a second.
SensorCalSetup FastSetup(const SensorPage& page, std::chrono::milliseconds calTime = 3000ms)
{
    SensorCalSetup s;
    s.name = "H2S";
    s.units = "ppm";
    s.calTime = calTime;
    s.spanGasSetting = page.SpanGas;
    s.timings.firstPoll = 40ms;
    s.timings.pollAfterRead = 40ms;
    s.timings.pollAfterFailure = 30ms;
    s.timings.gasPollAfterRead = 60ms;
    s.timings.gasWait = 300ms;
    s.timings.progressSeenWithin = 1000ms;
    return s;
}

class SensorCalLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearMessageTable();
        for (int n : {24, 35, 36, 46, 317, 318, 337, 339, 403, 462, 463, 467, 474, 483, 488, 496, 497, 498})
            SetMessageText(n, QString("t%1").arg(n));
        SensorTypes = BuiltInSensorTypes();
    }
    void TearDown() override { ClearMessageTable(); }

    SensorCalOutcome Calibrate(Detector& d, const SensorCalSetup& setup,
                               const std::function<void(const SensorCalView&)>& onView = {})
    {
        DirectOperationContext ctx;
        ctx.onSample = [&](const QVariant& v) {
            views.push_back(v.value<SensorCalView>());
            if (onView)
                onView(views.back());
        };
        ctx.onProgress = [&](std::int64_t done, std::int64_t total, const QString&) {
            EXPECT_LE(done, total);
        };
        contexts = &ctx;
        const SensorCalOutcome out =
            RunSensorCalibration(d.link, ctx, setup, requests, [&](const SensorToolMessage& m) { messages.push_back(m); });
        contexts = nullptr;
        EXPECT_FALSE(d.link.Port().isOpen());
        return out;
    }

    std::vector<SensorCalView> views;
    std::vector<SensorToolMessage> messages;
    SensorCalRequests requests;
    OperationContext* contexts = nullptr;
};

TEST_F(SensorCalLink, CheckWritesTheSpanGasOnlyWhenItDiffers)
{
    Detector d;
    const SensorPage before = d.page();
    CalibrationCheck same = CheckDetectorForCalibration(d.link, d.ctx, before.SensorCode, before.SpanGas);
    EXPECT_EQ(same.result, 0);
    EXPECT_FALSE(CalibrationCheckMessage(same));
    EXPECT_EQ(d.sim.counters().commands[0x90], 0);  // nothing written

    CalibrationCheck changed = CheckDetectorForCalibration(d.link, d.ctx, before.SensorCode, 180);
    EXPECT_EQ(changed.result, 0);
    EXPECT_EQ(d.page().SpanGas, 180);
    EXPECT_EQ(d.sim.counters().commands[0x90], 1);
    EXPECT_EQ(EncodeSensorPage(d.page())[22], EncodeSensorPage(before)[22]);  // beyond the 22 bytes: kept

    // Another sensor on the detector: nothing written, the calibration may not start.
    CalibrationCheck other = CheckDetectorForCalibration(d.link, d.ctx, 4, 250);
    EXPECT_EQ(other.result, 0);
    EXPECT_TRUE(other.sensorChanged);
    EXPECT_EQ(d.page().SpanGas, 180);
    ASSERT_TRUE(CalibrationCheckMessage(other));
    EXPECT_EQ(CalibrationCheckMessage(other)->text, "t496");
}

TEST_F(SensorCalLink, CheckMessagesForFailures)
{
    Detector d;
    d.sim.withState([](SimState& s) { s.info.ModelCode = 2; });
    CalibrationCheck wrongModel = CheckDetectorForCalibration(d.link, d.ctx, 1, 250);
    EXPECT_EQ(wrongModel.result, LR::WrongModel);
    EXPECT_EQ(CalibrationCheckMessage(wrongModel)->text, "t474");
    EXPECT_EQ(CalibrationCheckMessage(wrongModel)->caption, "t403");

    SimFaults silent;
    silent.silent = true;
    d.sim.setFaults(silent);
    const CalibrationCheck none = CheckDetectorForCalibration(d.link, d.ctx, 1, 250);
    EXPECT_EQ(none.result, LR::NoWakeUp);
    EXPECT_EQ(CalibrationCheckMessage(none)->text, "t467\rt488");

    // A port that cannot be opened is a failed check with the system's message.
    ClearExtraBridgePorts();
    AddExtraBridgePort("/nonexistent/port");
    SetOnlyExtraBridgePorts(true);
    const CalibrationCheck port = CheckDetectorForCalibration(d.link, d.ctx, 1, 250);
    EXPECT_EQ(port.result, LR::PortError);
    EXPECT_FALSE(port.platformError.isEmpty());
    EXPECT_TRUE(CalibrationCheckMessage(port)->text.startsWith("t467\rt488\r"));
}

TEST_F(SensorCalLink, DetectorTimerPassesAndGasIsGone)
{
    Detector d;
    d.sim.withState([](SimState& s) { s.calibrationSeconds = 1; });
    const SensorPage before = d.page();
    const SensorCalOutcome out = Calibrate(d, FastSetup(before));
    EXPECT_EQ(out.verdict, CalVerdict::OK);
    EXPECT_FALSE(out.closeRequested);
    EXPECT_NE(d.page().LastCalStamp, before.LastCalStamp);
    ASSERT_FALSE(views.empty());
    EXPECT_EQ(views.back().calLabel2, "t24 ... t35");
    EXPECT_TRUE(views.back().calLabel1.endsWith("t35"));  // the reading fell back at once
    EXPECT_EQ(d.sim.counters().commands[0x42], 1);
    EXPECT_EQ(d.sim.counters().commands[0x43], 0);
    // Every poll was a connection of its own, signed off each time.
    const SimCounters c = d.sim.counters();
    EXPECT_GE(c.commands[0x20], 3);
    EXPECT_EQ(c.signOffs, 1 + c.commands[0x20]);
    EXPECT_TRUE(messages.empty());
}

TEST_F(SensorCalLink, StartRefusedOrUnanswered)
{
    {
        Detector d;
        SimFaults f;
        f.errorCommands = {0x42};
        d.sim.setFaults(f);
        EXPECT_EQ(Calibrate(d, FastSetup(d.page())).verdict, CalVerdict::NG);
        EXPECT_EQ(views.back().calLabel, "t317 ... t36");
        EXPECT_EQ(d.sim.counters().commands[0x20], 0);  // not watched
    }
    {
        // The step is taken but its answer lost: the fail bit is clear, the
        // calibration is watched to its end.
        Detector d;
        d.sim.withState([](SimState& s) { s.calibrationSeconds = 1; });
        SimFaults f;
        f.commandDelayMs[0x42] = 700;  // past the 0.5 s time-out
        d.sim.setFaults(f);
        views.clear();
        EXPECT_EQ(Calibrate(d, FastSetup(d.page())).verdict, CalVerdict::OK);
        EXPECT_TRUE(views.back().calLabel.isEmpty());
    }
    {
        // The answer lost, and the look at the detector finds the fail bit of
        // an earlier calibration before the progress bit: it does not decide,
        // the calibration is watched and passes.
        using namespace calscript;
        Detector d;
        d.sim.withState([](SimState& s) { s.calibrationScript = {kKeptFail, kOn, kOff}; });
        SimFaults f;
        f.commandDelayMs[0x42] = 700;
        d.sim.setFaults(f);
        views.clear();
        EXPECT_EQ(Calibrate(d, FastSetup(d.page())).verdict, CalVerdict::OK);
        EXPECT_EQ(views.back().calLabel2, "t24 ... t35");
        EXPECT_GE(d.sim.state().calibrationScriptReadings, 3);
    }
    {
        // Unreachable: a message, no result, nothing watched.
        Detector d;
        SimFaults f;
        f.silent = true;
        d.sim.setFaults(f);
        views.clear();
        EXPECT_EQ(Calibrate(d, FastSetup(d.page())).verdict, CalVerdict::None);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].caption, "t462");
        EXPECT_EQ(messages[0].text, "t463");
    }
}

TEST_F(SensorCalLink, CancelSendsTheAbortOnce)
{
    for (const bool close : {false, true}) {
        Detector d;
        d.sim.withState([](SimState& s) { s.calibrationSeconds = 100; });
        views.clear();
        // Asked for before the run: seen at the first pass after the step was accepted.
        requests.close = close;
        requests.cancel = !close;
        const SensorCalOutcome out = Calibrate(d, FastSetup(d.page()));
        EXPECT_EQ(d.sim.counters().commands[0x42], 1) << close;
        EXPECT_EQ(d.sim.counters().commands[0x43], 1) << close;
        EXPECT_FALSE(d.sim.state().calibrationRunning) << close;
        EXPECT_EQ(out.closeRequested, close);
        EXPECT_EQ(out.verdict, close ? CalVerdict::None : CalVerdict::NG);
        if (!close) {
            EXPECT_EQ(views.back().calLabel2, "t24 ... t483");
        }
        requests.close = false;
        requests.cancel = false;
    }
}

// Fixed scripts of the detector's gas readings during the watch. A detector
// keeps the fail bit of an earlier failed or aborted calibration until the
// next one ends, and may raise the progress bit a moment after it took the
// step: before the progress bit neither bit decides, and beside it the fail
// bit does not either; the first reading after it with the bit clear does.
TEST_F(SensorCalLink, ScriptedPasses)
{
    using namespace calscript;
    const std::pair<const char*, std::vector<Step>> cases[] = {
        {"fail bit kept from before beside the progress bit", {kOnFail, kOnFail, kOff}},
        {"fail bit kept from before, the progress bit late", {kKeptFail, kKeptFail, kOn, kOff}},
        {"nothing at first, the progress bit late", {kNotBegun, kOn, kOn, kOff}},
    };
    for (const auto& [name, script] : cases) {
        SCOPED_TRACE(name);
        Detector d;
        const SensorPage before = d.page();
        d.sim.withState([&](SimState& s) { s.calibrationScript = script; });
        views.clear();
        EXPECT_EQ(Calibrate(d, FastSetup(d.page(), 1500ms)).verdict, CalVerdict::OK);
        EXPECT_EQ(views.back().calLabel2, "t24 ... t35");
        EXPECT_NE(d.page().LastCalStamp, before.LastCalStamp) << "the detector stored this calibration";
    }
}

TEST_F(SensorCalLink, ScriptedEndsThatAreNotPassed)
{
    using namespace calscript;
    struct Case {
        const char* name;
        std::vector<Step> script;
        const char* label2;
    };
    const Case cases[] = {
        {"fail bit", {kOn, kOn, kFail}, "t24 ... t36"},
        {"resets mid-run, then answers with both bits clear", {kOn, kReset}, "t24 ... t36"},
        {"stops answering, then both bits clear", {kOn, kSilent, kOff}, "t24 ... t36"},
        {"fail bit beside the progress bit, then alone", {kOn, kOnFail, kFail}, "t24 ... t36"},
        {"fail bit kept from before, then progress and the fail bit", {kKeptFail, kOn, kFail}, "t24 ... t36"},
        {"never shows the progress bit", {kOff}, "t24 ... t46"},
        {"only the fail bit kept from before", {kKeptFail}, "t24 ... t46"},
        {"never ends", {kOn}, "t24 ... t46"},
        {"silent for good", {kOn, kSilent}, "t24 ... t46"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Detector d;
        d.sim.withState([&](SimState& s) { s.calibrationScript = c.script; });
        views.clear();
        EXPECT_EQ(Calibrate(d, FastSetup(d.page(), 1500ms)).verdict, CalVerdict::NG);
        EXPECT_EQ(views.back().calLabel2, c.label2);
    }
}

// Random status sequences from the detector (the fail bit kept from before,
// the progress bit late, stops answering, resets, contradictory bits): the
// watch reports OK exactly for a clean pass of the readings its polls took;
// NG by the fail bit or by the time limit only when they are not one. Four
// shards of 50 sequences, each reproducible from its seed.
class SensorCalRandom : public SensorCalLink, public ::testing::WithParamInterface<int> {};

TEST_P(SensorCalRandom, OkOnlyForACleanPass)
{
    std::mt19937 rng(20261230u + unsigned(GetParam()));
    int oks = 0, failed = 0, timedOut = 0;
    for (int run = 0; run < 50; ++run) {
        const std::vector<calscript::Step> script = calscript::RandomScript(rng);
        Detector d;
        d.sim.withState([&](SimState& s) { s.calibrationScript = script; });
        SensorCalSetup setup = FastSetup(d.page(), 800ms);
        setup.timings.firstPoll = setup.timings.pollAfterRead = setup.timings.pollAfterFailure = 10ms;
        setup.timings.gasPollAfterRead = 10ms;
        setup.timings.gasWait = 30ms;
        setup.timings.progressSeenWithin = 400ms;
        views.clear();
        const SensorCalOutcome out = Calibrate(d, setup);
        const int readings = d.sim.state().calibrationScriptReadings;
        const auto played = calscript::Played(script, readings);
        const bool clean = calscript::CleanPass(played);
        SCOPED_TRACE(run);
        SCOPED_TRACE(calscript::Describe(played));
        SCOPED_TRACE("script: " + calscript::Describe(script));
        ASSERT_NE(out.verdict, CalVerdict::None);
        if (out.verdict == CalVerdict::OK) {
            ++oks;
            EXPECT_TRUE(clean);
        } else if (views.back().calLabel2 == "t24 ... t46") {
            ++timedOut;
            EXPECT_FALSE(clean);
        } else {
            ++failed;
            EXPECT_EQ(views.back().calLabel2, "t24 ... t36");
            EXPECT_FALSE(calscript::CleanPass(calscript::Course(script, readings)));
        }
    }
    RecordProperty("ok", oks);
    RecordProperty("ng_failed", failed);
    RecordProperty("ng_time_limit", timedOut);
    EXPECT_GT(oks, 0) << "the sequences should include good calibrations";
    EXPECT_GT(failed + timedOut, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SensorCalRandom, ::testing::Range(0, 4));

TEST_F(SensorCalLink, SpanGasChangeReadsBack)
{
    Detector d;
    const SensorPage before = d.page();
    DirectOperationContext ctx;
    const auto t0 = std::chrono::steady_clock::now();
    const SpanGasChange change = ChangeSpanGas(d.link, ctx, 1000);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 1000ms);
    ASSERT_EQ(change.result, 0);
    EXPECT_EQ(change.oldSpanGas, before.SpanGas);
    EXPECT_EQ(change.readBack.SpanGas, 1000);
    EXPECT_EQ(SpanGasChangeText(change), "[H2S] 25.0 => 100.0");
    // read, write, the write's own read-back, the read-back after the pause
    EXPECT_EQ(d.sim.counters().commands[0x50], 4);

    d.sim.withState([](SimState& s) {
        SensorPage p = SensorPageFromWire(s.sensorWire);
        p.SensorCode = 77;
        s.sensorWire = EncodeSensorPage(p);
    });
    const SpanGasChange unknown = ChangeSpanGas(d.link, ctx, 0);
    ASSERT_EQ(unknown.result, 0);
    EXPECT_EQ(SpanGasChangeText(unknown), "[???] 100.0 => 0.0");

    SimFaults f;
    f.nakCommands = {0x91};
    d.sim.setFaults(f);
    EXPECT_EQ(ChangeSpanGas(d.link, ctx, 50).result, LR::Nak);
}

}  // namespace
