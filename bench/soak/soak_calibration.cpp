// Random calibration courses of the simulated detector (the fail bit kept
// from an earlier calibration, the progress bit late, a reset, silence for a
// while or for good, contradictory bits) through both calibration flows on
// the real link: the sensor calibration dialog's watch, a connection for
// every poll on the real clock with short poll times, and the gas logger's
// watch over its one connection on a virtual clock. A flow may report OK only
// for a clean pass of the readings it took.
#include <chrono>
#include <random>

#include <QCoreApplication>

#include "CalibrationScripts.h"
#include "GasLogger.h"
#include "MessageTable.h"
#include "SensorCalSequences.h"
#include "Settings.h"
#include "SimDetector.h"
#include "SoakSupport.h"
#include "USBtoUART.h"

namespace {

using namespace std::chrono_literals;
using calscript::Step;
using soak::Tally;

SimDetector::Options Sim(std::uint32_t seed)
{
    SimDetector::Options o;
    o.pacing = false;
    o.seed = seed;
    return o;
}

// A random course; one in eight goes silent for good at its end, which only
// the flows' time limits can end.
std::vector<Step> Course(std::mt19937& rng)
{
    std::vector<Step> script = calscript::RandomScript(rng);
    if (rng() % 8 == 0)
        script.push_back(calscript::kSilent);
    return script;
}

// Texts of the dialog's outcome line: 36 the detector's NG, 46 the time limit.
constexpr int kNgText = 36;
constexpr int kTimeLimitText = 46;

void Judge(Tally& t, const std::string& flow, bool ok, bool byFailBit, const std::vector<Step>& script, int readings)
{
    const auto played = calscript::Played(script, readings);
    const bool clean = calscript::CleanPass(played);
    ++t[flow + "_runs"];
    if (ok) {
        ++t[flow + "_ok"];
        if (!clean)
            ++t["false_ok"];
    } else {
        ++t[flow + "_ng"];
        // An NG by the fail bit must not cut short a course that passes.
        if (byFailBit && calscript::CleanPass(calscript::Course(script, readings)))
            ++t["false_ng"];
    }
}

// What kind of detector a course plays, counted once per course.
void CountCourse(Tally& t, const std::vector<Step>& script)
{
    ++t["courses"];
    if (std::any_of(script.begin(), script.end(), [](const Step& s) { return s.held && (s.statusBits & 0x08); }))
        ++t["courses_kept_fail_bit"];
    if (std::any_of(script.begin(), script.end(), [](const Step& s) { return s.reset; }))
        ++t["courses_reset"];
    if (std::any_of(script.begin(), script.end(), [](const Step& s) { return s.silent; }))
        ++t["courses_silent"];
    if (script.back().silent)
        ++t["courses_silent_for_good"];
}

void DialogFlow(Tally& t, const std::vector<Step>& script, std::uint32_t seed)
{
    SimDetector sim(Sim(seed));
    UseOnlyBridgePort(sim.slavePath());
    RememberedPort = 0;
    sim.withState([&](SimState& s) { s.calibrationScript = script; });
    TComSGD link;
    const SensorPage page = SensorPageFromWire(sim.state().sensorWire);
    SensorCalSetup setup;
    setup.name = "H2S";
    setup.units = "ppm";
    setup.calTime = 800ms;
    setup.spanGasSetting = page.SpanGas;
    setup.timings.firstPoll = setup.timings.pollAfterRead = setup.timings.pollAfterFailure = 10ms;
    setup.timings.gasPollAfterRead = 10ms;
    setup.timings.gasWait = 30ms;
    setup.timings.progressSeenWithin = 400ms;
    DirectOperationContext ctx;
    QString label;
    ctx.onSample = [&](const QVariant& v) { label = v.value<SensorCalView>().calLabel2; };
    SensorCalRequests requests;
    const SensorCalOutcome out = RunSensorCalibration(link, ctx, setup, requests, [](const SensorToolMessage&) {});
    if (out.verdict == CalVerdict::None) {
        ++t["dialog_no_result"];
        return;
    }
    const bool byFailBit = label.endsWith(QStringLiteral("t%1").arg(kNgText));
    if (label.endsWith(QStringLiteral("t%1").arg(kTimeLimitText)))
        ++t["dialog_ng_time_limit"];
    Judge(t, "dialog", out.verdict == CalVerdict::OK, byFailBit, script, sim.state().calibrationScriptReadings);
}

void LoggerFlow(Tally& t, const std::vector<Step>& script, std::uint32_t seed, std::uint8_t request)
{
    SimDetector sim(Sim(seed));
    UseOnlyBridgePort(sim.slavePath());
    RememberedPort = 0;
    TComSGD link;
    DirectOperationContext ctx;
    // The gas channel alone, as with both other check boxes cleared: the
    // watch needs no more, and a course that runs into the 200 s limit then
    // takes a third of the exchanges.
    LoggerControl control;
    control.readBattery = false;
    control.readTemperature = false;
    LoggerCalibration calibration{[](int n) { return QStringLiteral("T%1").arg(n); }};
    VirtualLoggerClock clock;
    int readings = 0;
    CalOutcome outcome = CalOutcome::None;
    ctx.onSample = [&](const QVariant& v) {
        if (v.canConvert<GasReading>()) {
            if (++readings == 1)
                control.RequestCalibration(ctx, request);
            if (readings > 600)
                ctx.RequestCancel();
        } else if (v.canConvert<CalibrationView>()) {
            outcome = v.value<CalibrationView>().outcome;
            if (IsFinalOutcome(outcome))
                ctx.RequestCancel();
        }
    };
    LoggerStartData start;
    if (ReadLoggerStart(link, ctx, start) != 0) {
        ++t["logger_start_failed"];
        return;
    }
    calibration.Reset(start.sensor);
    sim.withState([&](SimState& s) { s.calibrationScript = script; });
    RunAcquisition(link, ctx, control, calibration, clock);
    if (!IsFinalOutcome(outcome)) {
        ++t["logger_no_result"];
        return;
    }
    if (outcome == CalOutcome::TimedOut)
        ++t["logger_ng_time_limit"];
    Judge(t, "logger", outcome == CalOutcome::Passed, outcome == CalOutcome::Failed, script,
          sim.state().calibrationScriptReadings);
}

// count courses, each through both flows.
Tally Calibrations(long long count, std::uint32_t seed)
{
    Tally t;
    ClearMessageTable();
    for (int n : {kNgText, kTimeLimitText})
        SetMessageText(n, QStringLiteral("t%1").arg(n));
    SensorTypes = BuiltInSensorTypes();
    std::mt19937 rng(seed);
    for (long long i = 0; i < count; ++i) {
        const std::vector<Step> script = Course(rng);
        CountCourse(t, script);
        const auto t0 = std::chrono::steady_clock::now();
        DialogFlow(t, script, std::uint32_t(rng()));
        const auto t1 = std::chrono::steady_clock::now();
        LoggerFlow(t, script, std::uint32_t(rng()), rng() % 2 ? CalRequestSpan : CalRequestFull);
        const auto t2 = std::chrono::steady_clock::now();
        t["dialog_ms"] += std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count();
        t["logger_ms"] += std::chrono::duration_cast<std::chrono::milliseconds>(t2 - t1).count();
    }
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    const soak::Args args = soak::ParseArgs(argc, argv, 8);
    const long long courses = args.full ? 10000 : 300;
    const Tally t = soak::RunShards(args.jobs, [&](int shard) {
        int qargc = 1;
        char name[] = "soak-calibration";
        char* qargv[] = {name, nullptr};
        QCoreApplication app(qargc, qargv);
        return Calibrations(soak::ShareOf(courses, shard, args.jobs), args.seed + 1000u * std::uint32_t(shard));
    });
    bool ok = soak::Figure("calibration_false_ok", soak::Get(t, "false_ok"), 0,
                           soak::Fields(t, {"courses", "dialog_runs", "dialog_ok", "dialog_ng", "dialog_ng_time_limit",
                                            "logger_runs", "logger_ok", "logger_ng", "logger_ng_time_limit",
                                            "courses_kept_fail_bit", "courses_reset", "courses_silent", "courses_silent_for_good", "false_ng",
                                            "dialog_no_result", "logger_no_result", "logger_start_failed",
                                            "shard_failures", "dialog_ms", "logger_ms"}));
    // Every course must reach a verdict in both flows.
    ok &= soak::Figure("calibration_runs_without_verdict",
                       soak::Get(t, "dialog_no_result") + soak::Get(t, "logger_no_result") +
                           soak::Get(t, "logger_start_failed") + soak::Get(t, "shard_failures"),
                       0);
    return ok ? 0 : 1;
}
