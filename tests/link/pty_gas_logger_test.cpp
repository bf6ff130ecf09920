// The gas logger's run against the simulated detector over a pseudo-terminal:
// the reading schedule, failed cycles and the wake-up retry, fatal results,
// and the calibration steps and watch, on a virtual clock so that the
// logger's seconds pass only in its waits.
#include <gtest/gtest.h>

#include <random>

#include "BridgeFake.h"
#include "CalibrationScripts.h"
#include "GasLogger.h"
#include "SimDetector.h"

namespace {

QString Text(int n) { return QStringLiteral("T%1").arg(n); }

struct LoggerSession {
    SimDetector sim;
    TComSGD link;
    FakeBridgeGuard guard;
    DirectOperationContext ctx;
    LoggerControl control;
    LoggerCalibration calibration{Text};
    VirtualLoggerClock clock;
    std::vector<GasReading> readings;
    std::vector<CalibrationView> views;
    // Called after each reading; may post requests or cancel.
    std::function<void(const GasReading&)> onReading;
    int maxReadings = 400;

    explicit LoggerSession(SimDetector::Options o = quick()) : sim(o)
    {
        AddExtraBridgePort(sim.slavePath());
        SetOnlyExtraBridgePorts(true);
        ctx.onSample = [this](const QVariant& v) {
            if (v.canConvert<GasReading>()) {
                readings.push_back(v.value<GasReading>());
                if (onReading)
                    onReading(readings.back());
                if (int(readings.size()) >= maxReadings)
                    ctx.RequestCancel();
            } else if (v.canConvert<CalibrationView>()) {
                views.push_back(v.value<CalibrationView>());
                if (IsFinalOutcome(views.back().outcome))
                    ctx.RequestCancel();
            }
        };
        LoggerStartData start;
        EXPECT_EQ(ReadLoggerStart(link, ctx, start), 0);
        calibration.Reset(start.sensor);
    }
    static SimDetector::Options quick()
    {
        SimDetector::Options o;
        o.pacing = false;
        return o;
    }
    LoggerRunEnd run() { return RunAcquisition(link, ctx, control, calibration, clock); }
    // A calibration request posted with the first reading.
    void requestAtFirstReading(std::uint8_t request)
    {
        onReading = [this, request](const GasReading&) {
            if (readings.size() == 1)
                control.RequestCalibration(ctx, request);
        };
    }
    void script(std::vector<SimCalibrationScriptStep> steps)
    {
        sim.withState([&](SimState& s) { s.calibrationScript = std::move(steps); });
    }
};

std::vector<double> SecondsOf(const std::vector<GasReading>& readings)
{
    std::vector<double> s;
    for (const GasReading& r : readings)
        s.push_back(std::round(r.seconds * 1000) / 1000);
    return s;
}

TEST(GasLoggerRun, OneReadingASecondUntilStop)
{
    LoggerSession s;
    s.onReading = [&s](const GasReading&) {
        if (s.readings.size() == 3)
            s.control.readBattery = false;
        if (s.readings.size() == 5)
            s.ctx.RequestCancel();
    };
    const LoggerRunEnd end = s.run();
    EXPECT_EQ(end.lastResult, 0);
    EXPECT_FALSE(end.fatal);
    EXPECT_EQ(SecondsOf(s.readings), (std::vector<double>{0, 1, 2, 3, 4}));
    const SimState st = s.sim.state();
    EXPECT_EQ(s.readings[0].sensor.Value, st.channels[0].Value);
    EXPECT_EQ(s.readings[0].battery.Value, st.channels[2].Value);
    EXPECT_EQ(s.readings[0].temperature.Value, st.channels[1].Value);
    // Battery reads stop after the third cycle; the record keeps its values.
    const SimCounters c = s.sim.counters();
    EXPECT_EQ(c.commands[0x22], 3);
    EXPECT_EQ(c.commands[0x21], 5);
    EXPECT_TRUE(s.readings[4].batteryRead);
    EXPECT_EQ(s.readings[4].battery.Value, st.channels[2].Value);
    EXPECT_EQ(c.signOffs, 2) << "the start reads and the run each end with a sign-off";
}

TEST(GasLoggerRun, FailedCycleThenWakeUpReadsAtOnce)
{
    LoggerSession s;
    s.onReading = [&s](const GasReading&) {
        if (s.readings.size() == 2)
            s.sim.withState([](SimState& st) { st.awake = false; });  // falls asleep
        if (s.readings.size() == 4)
            s.ctx.RequestCancel();
    };
    s.run();
    // The cycle at 2 s gets no answer; the wake-up at 3 s succeeds and that
    // pass reads at once.
    EXPECT_EQ(SecondsOf(s.readings), (std::vector<double>{0, 1, 3, 4}));
}

TEST(GasLoggerRun, WakeUpIsRetriedEveryThreeSeconds)
{
    SimDetector::Options o = LoggerSession::quick();
    LoggerSession s(o);
    // The first wake-up (5 s) gets no answer at all, the second one does.
    SimFaults silent;
    silent.silent = true;
    bool armed = false;
    s.link.OnTrace = [&](TComSGD*, const QString& text, const QDateTime&) {
        if (armed && text.startsWith(QStringLiteral("[CHECK TIME]"))) {
            armed = false;
            s.sim.setFaults(SimFaults{});
        }
    };
    s.onReading = [&s, &armed, silent](const GasReading&) {
        if (s.readings.size() == 1) {
            s.sim.withState([](SimState& st) { st.awake = false; });
            s.sim.setFaults(silent);
            armed = true;
        }
        if (s.readings.size() == 2)
            s.ctx.RequestCancel();
    };
    s.run();
    // Read at 0; no answer at 1; wake-up fails at 2; retried at 5, then read.
    EXPECT_EQ(SecondsOf(s.readings), (std::vector<double>{0, 5}));
}

TEST(GasLoggerRun, AFirstWakeUpWithoutAnswerIsRetriedOnTheOpenPort)
{
    LoggerSession s;
    // The run's own wake-up gets no answer; the loop wakes the detector
    // again on the port it keeps open, and reads at once.
    SimFaults silent;
    silent.silent = true;
    s.sim.setFaults(silent);
    bool first = true;
    s.link.OnTrace = [&](TComSGD*, const QString& text, const QDateTime&) {
        if (first && text.startsWith(QStringLiteral("[CHECK TIME]"))) {
            first = false;
            s.sim.setFaults(SimFaults{});
        }
    };
    s.onReading = [&s](const GasReading&) {
        if (s.readings.size() == 2)
            s.ctx.RequestCancel();
    };
    const LoggerRunEnd end = s.run();
    EXPECT_FALSE(end.fatal);
    EXPECT_EQ(end.lastResult, 0);
    EXPECT_EQ(SecondsOf(s.readings), (std::vector<double>{0, 1}));
    EXPECT_FALSE(s.link.Port().isOpen());
}

TEST(GasLoggerRun, NoBridgeIsFatal)
{
    LoggerSession s;
    ClearExtraBridgePorts();
    const LoggerRunEnd end = s.run();
    EXPECT_TRUE(end.fatal);
    EXPECT_EQ(end.lastResult, LR::NoBridge);
    EXPECT_TRUE(s.readings.empty());
}

// --- calibration -------------------------------------------------------------------

using Step = SimCalibrationScriptStep;
using calscript::kFail, calscript::kKeptFail, calscript::kNotBegun, calscript::kOff, calscript::kOn,
    calscript::kOnFail, calscript::kReset, calscript::kSilent;

TEST(GasLoggerCalibration, FullCalibrationPasses)
{
    LoggerSession s;
    s.script({kOn, kOn, kOn, kOff});
    const SensorPage before = SensorPageFromWire(s.sim.state().sensorWire);
    s.requestAtFirstReading(CalRequestFull);
    s.run();
    ASSERT_FALSE(s.views.empty());
    const CalibrationView& v = s.views.back();
    EXPECT_EQ(v.outcome, CalOutcome::Passed);
    EXPECT_EQ(v.label, QStringLiteral("T24 ... T35"));
    EXPECT_EQ(v.tone, CalibrationView::Tone::Good);
    EXPECT_EQ(v.gauge, 100);
    // The values shown are the ones the detector stored with this calibration.
    const SensorPage after = SensorPageFromWire(s.sim.state().sensorWire);
    EXPECT_NE(after.LastCalStamp, before.LastCalStamp);
    EXPECT_EQ(v.spanCount, QString::number(after.SpanCount));
    EXPECT_EQ(v.zeroCount, QString::number(after.ZeroCount));
    EXPECT_EQ(s.sim.counters().commands[0x42], 1);
    EXPECT_EQ(s.sim.counters().commands[0x43], 0);
    // On the way: started (buttons off), then the span name while it runs.
    auto saw = [&](const QString& label) {
        return std::any_of(s.views.begin(), s.views.end(), [&](const CalibrationView& x) { return x.label == label; });
    };
    EXPECT_TRUE(saw(QStringLiteral("T319 ... T44")));
    EXPECT_TRUE(saw(QStringLiteral("T318....")));
    EXPECT_FALSE(std::find_if(s.views.begin(), s.views.end(), [](const CalibrationView& x) {
                     return x.outcome == CalOutcome::Started;
                 })->stepButtonsEnabled);
}

// A detector keeps the fail bit of an earlier failed or aborted calibration
// until the next one ends, and may raise the progress bit a moment after it
// took the step: before the progress bit neither bit decides, beside it the
// fail bit does not either.
TEST(GasLoggerCalibration, PassesByTheFirstClearReadingAfterTheProgressBit)
{
    const std::pair<const char*, std::vector<Step>> cases[] = {
        {"fail bit kept from before beside the progress bit", {kOnFail, kOnFail, kOff}},
        {"fail bit kept from before, the progress bit late", {kKeptFail, kKeptFail, kKeptFail, kOn, kOff}},
        {"nothing at first, the progress bit late", {kNotBegun, kNotBegun, kOn, kOff}},
    };
    for (const auto& [name, script] : cases) {
        SCOPED_TRACE(name);
        LoggerSession s;
        const SensorPage before = SensorPageFromWire(s.sim.state().sensorWire);
        s.script(script);
        s.requestAtFirstReading(CalRequestSpan);
        s.run();
        ASSERT_FALSE(s.views.empty());
        EXPECT_EQ(s.views.back().outcome, CalOutcome::Passed);
        EXPECT_EQ(s.views.back().label, QStringLiteral("T24 ... T35"));
        const SensorPage after = SensorPageFromWire(s.sim.state().sensorWire);
        EXPECT_NE(after.LastCalStamp, before.LastCalStamp);
        EXPECT_EQ(s.views.back().spanCount, QString::number(after.SpanCount));
        EXPECT_EQ(s.sim.counters().commands[0x43], 0);
    }
}

TEST(GasLoggerCalibration, EndsThatAreNotPassed)
{
    struct Case {
        const char* name;
        std::vector<Step> script;
        CalOutcome outcome;
        const char* label;
        int aborts;
    };
    const std::vector<Case> cases = {
        {"fail bit", {kOn, kOn, kFail}, CalOutcome::Failed, "T24 ... T36", 0},
        {"never starts", {kOff}, CalOutcome::TimedOut, "T320 ... T46", 1},
        {"never ends", {kOn}, CalOutcome::TimedOut, "T321 ... T46", 1},
        {"silent, then clear", {kOn, kSilent, kOff, kOff}, CalOutcome::Failed, "T24 ... T36", 0},
        {"silent from the start", {kSilent}, CalOutcome::TimedOut, "T320 ... T46", 1},
        {"resets mid-run", {kOn, kOn, kReset}, CalOutcome::Failed, "T24 ... T36", 0},
        {"fail bit beside the progress bit, then alone", {kOn, kOnFail, kFail}, CalOutcome::Failed, "T24 ... T36", 0},
        {"fail bit kept from before, then progress and the fail bit", {kKeptFail, kOn, kFail}, CalOutcome::Failed,
         "T24 ... T36", 0},
        {"only the fail bit kept from before", {kKeptFail}, CalOutcome::TimedOut, "T320 ... T46", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggerSession s;
        s.script(c.script);
        s.requestAtFirstReading(CalRequestSpan);
        s.run();
        ASSERT_FALSE(s.views.empty());
        EXPECT_EQ(s.views.back().outcome, c.outcome);
        EXPECT_EQ(s.views.back().label, QString::fromLatin1(c.label));
        EXPECT_EQ(s.views.back().tone, CalibrationView::Tone::Bad);
        EXPECT_EQ(s.sim.counters().commands[0x43], c.aborts);
    }
}

TEST(GasLoggerCalibration, TimeLimitsOnTheLoggerClock)
{
    // Not started: the abort goes out in the first pass after 10 s.
    LoggerSession a;
    a.script({kOff});
    a.requestAtFirstReading(CalRequestSpan);
    a.run();
    const double acceptedAt = a.readings.front().seconds;
    EXPECT_NEAR(a.readings.back().seconds - acceptedAt, 10.0, 1.01);
    // Started and never ended: 200 s after the bit was first seen.
    LoggerSession b;
    b.script({kOn});
    b.requestAtFirstReading(CalRequestFull);
    b.run();
    EXPECT_NEAR(b.readings.back().seconds, 201.0, 1.01);
    EXPECT_EQ(b.views.back().gauge, 200);
}

TEST(GasLoggerCalibration, ZeroAbortAndRefusal)
{
    {
        LoggerSession s;
        s.requestAtFirstReading(CalRequestZero);
        s.run();
        const CalibrationView& v = s.views.back();
        EXPECT_EQ(v.outcome, CalOutcome::Passed);
        EXPECT_EQ(v.label, QStringLiteral("T317 ... T35"));
        const SensorPage page = SensorPageFromWire(s.sim.state().sensorWire);
        EXPECT_EQ(v.zeroCount, QString::number(page.ZeroCount));
        EXPECT_EQ(s.calibration.state(), LoggerCalState::Idle);
    }
    {
        LoggerSession s;
        s.requestAtFirstReading(CalRequestAbort);
        s.run();
        EXPECT_EQ(s.views.back().label, QStringLiteral("T320 ... T35"));
        EXPECT_EQ(s.calibration.state(), LoggerCalState::Idle);
    }
    {
        LoggerSession s;
        SimFaults f;
        f.nakCommands = {0x41};
        s.sim.setFaults(f);
        s.requestAtFirstReading(CalRequestSpan);
        s.run();
        EXPECT_EQ(s.views.back().outcome, CalOutcome::NotDone);
        EXPECT_EQ(s.views.back().label, QStringLiteral("T318 ... T45"));
        EXPECT_EQ(s.calibration.state(), LoggerCalState::Idle);
    }
}

TEST(GasLoggerCalibration, StopWhileCalibratingSendsNoAbort)
{
    LoggerSession s;
    s.script({kOn});
    s.onReading = [&s](const GasReading&) {
        if (s.readings.size() == 1)
            s.control.RequestCalibration(s.ctx, CalRequestSpan);
        if (s.readings.size() == 6)
            s.ctx.RequestCancel();
    };
    s.run();
    EXPECT_EQ(s.calibration.state(), LoggerCalState::Calibrating);
    EXPECT_EQ(s.sim.counters().commands[0x43], 0);
    EXPECT_TRUE(s.sim.state().calibrationScriptActive) << "the detector is left to finish";
}

// Random status sequences (the fail bit kept from before, the progress bit
// late, stops answering, resets, contradictory bits), the same generator as
// the sensor calibration dialog's watch: Passed exactly for a clean pass of
// the readings the logger took; Failed or TimedOut only when they are not
// one. Four shards of 50 sequences, each reproducible from its seed.
class GasLoggerRandom : public ::testing::TestWithParam<int> {};

TEST_P(GasLoggerRandom, PassedOnlyForACleanPass)
{
    std::mt19937 rng(20261230u + unsigned(GetParam()));
    int passed = 0, failed = 0, timedOut = 0;
    for (int round = 0; round < 50; ++round) {
        const std::vector<Step> script = calscript::RandomScript(rng);
        LoggerSession s;
        s.script(script);
        s.requestAtFirstReading(rng() % 2 ? CalRequestSpan : CalRequestFull);
        s.run();
        ASSERT_FALSE(s.views.empty());
        const CalOutcome outcome = s.views.back().outcome;
        const int readings = s.sim.state().calibrationScriptReadings;
        const auto played = calscript::Played(script, readings);
        const bool clean = calscript::CleanPass(played);
        SCOPED_TRACE(round);
        SCOPED_TRACE(calscript::Describe(played));
        SCOPED_TRACE("script: " + calscript::Describe(script));
        switch (outcome) {
        case CalOutcome::Passed:
            ++passed;
            EXPECT_TRUE(clean);
            break;
        case CalOutcome::Failed:
            ++failed;
            EXPECT_FALSE(calscript::CleanPass(calscript::Course(script, readings)));
            break;
        case CalOutcome::TimedOut:
            ++timedOut;
            EXPECT_FALSE(clean);
            break;
        default:
            ADD_FAILURE() << "outcome " << int(outcome);
        }
    }
    RecordProperty("passed", passed);
    RecordProperty("failed", failed);
    RecordProperty("timed_out", timedOut);
    EXPECT_GT(passed, 0) << "the sequences should include some good calibrations";
    EXPECT_GT(failed + timedOut, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GasLoggerRandom, ::testing::Range(0, 4));

}  // namespace
