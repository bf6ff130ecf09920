// The guided bump test against the simulated detector over a pseudo-terminal:
// a scripted exposure to test gas (one second of exposure per gas reading, so
// that the logger's virtual clock and the detector agree), the outcome with
// gas and without, a broken alarm, an oxygen sensor, a detector that falls
// silent, and Cancel. Expected times are worked out by hand from the script:
// readings at 0 s and every second after, the 60 s limit ending a test at
// 60.001 s.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "BridgeFake.h"
#include "BumpTestRun.h"
#include "ConnectionGuard.h"
#include "SimDetector.h"
#include "SimOptions.h"

namespace {

QString Text(int n) { return QStringLiteral("T%1").arg(n); }

struct BumpSession {
    SimDetector sim{UnpacedSim()};
    TComSGD link;
    FakeBridgeGuard guard;
    DirectOperationContext ctx;
    VirtualLoggerClock clock;
    BumpTestSettings settings;
    std::vector<BumpTestView> views;
    std::function<void(const BumpTestView&)> onView;
    std::vector<QString> progress;

    BumpSession()
    {
        SensorTypes = BuiltInSensorTypes();
        AddExtraBridgePort(sim.slavePath());
        SetOnlyExtraBridgePorts(true);
        ctx.onSample = [this](const QVariant& v) {
            if (v.canConvert<BumpTestView>()) {
                views.push_back(v.value<BumpTestView>());
                if (onView)
                    onView(views.back());
            }
        };
        ctx.onProgress = [this](std::int64_t done, std::int64_t total, const QString& text) {
            progress.push_back(QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(text));
        };
    }
    // Gas of `tenths` from `on` to `off` seconds of the exposure.
    void expose(std::int16_t tenths, double on, double off, double ramp = 0, bool alarmTrips = true)
    {
        sim.withState([&](SimState& s) {
            s.gasExposure.enabled = true;
            s.gasExposure.concentration = tenths;
            s.gasExposure.appliedAt = on;
            s.gasExposure.removedAt = off;
            s.gasExposure.rampSeconds = ramp;
            s.gasExposure.perReading = true;
            s.gasExposure.alarmTrips = alarmTrips;
        });
    }
    BumpTestRun run(LoggerClock& c)
    {
        BumpTestRun result;
        const LinkResult r = RunDeviceOperation(link, Operations::BumpTest, [&](TComSGD& l) {
            result = RunBumpTest(l, ctx, settings, c, Text);
            return result.linkResult;
        }, &ctx);
        EXPECT_EQ(r, result.linkResult);
        return result;
    }
    BumpTestRun run() { return run(clock); }
    int writes() const
    {
        const SimCounters c = sim.counters();
        int n = 0;
        for (int cmd : {0x10, 0x1A, 0x1D, 0x30, 0x40, 0x41, 0x42, 0x43, 0x60, 0x72, 0x90, 0x91, 0xA1})
            n += c.commands[std::size_t(cmd)];
        return n;
    }
};

TEST(BumpTestRun, PassesWithGasAppliedAndRemoved)
{
    BumpSession s;
    // Low alarm 10.0 ppm (the page's default). Gas of 20.0 ppm rising over
    // 2 s from 3 s: 0.0 at 3 s, 10.0 at 4 s (the level: LOW), 20.0 from 5 s;
    // falling from 8 s: 20.0 at 8 s, 10.0 at 9 s, 0.0 at 10 s: back.
    s.expose(200, 3, 8, 2);
    const BumpTestRun run = s.run();
    EXPECT_EQ(run.linkResult, LR::Success);
    ASSERT_TRUE(run.pageRead);
    EXPECT_EQ(run.page.LowAlarm, 100);
    EXPECT_EQ(run.result.verdict, BumpVerdict::Passed);
    EXPECT_DOUBLE_EQ(run.result.secondsToAlarm, 4.0);
    EXPECT_DOUBLE_EQ(run.result.seconds, 10.0);
    EXPECT_DOUBLE_EQ(run.result.peak(), 20.0);
    EXPECT_EQ(s.sim.counters().commands[0x20], 11);
    EXPECT_EQ(s.sim.counters().commands[0x22] + s.sim.counters().commands[0x21], 0) << "the gas channel only";
    EXPECT_EQ(s.writes(), 0) << "nothing is written to the detector";
    EXPECT_EQ(s.sim.counters().signOffs, 1);

    // The dialog saw the two phases and the result, the live value with its
    // unit, the LOW flag.
    ASSERT_FALSE(s.views.empty());
    EXPECT_EQ(s.views.front().instruction, "T546");
    EXPECT_EQ(s.views.front().limit, 60);
    const auto remove = std::find_if(s.views.begin(), s.views.end(),
                                     [](const BumpTestView& v) { return v.phase == BumpPhase::Remove; });
    ASSERT_NE(remove, s.views.end());
    EXPECT_EQ(remove->instruction, "T547");
    EXPECT_EQ(remove->value, "10.0 ppm");
    EXPECT_TRUE(remove->alarm);
    EXPECT_EQ(remove->limit, 120);
    EXPECT_EQ(s.views.back().instruction, "T545 ... T35");
    EXPECT_EQ(s.views.back().detail, "T552: 4 T9");
    EXPECT_EQ(s.views.back().peak, "20.0 ppm");
    EXPECT_EQ(s.views.back().tone, BumpTestView::Tone::Good);
    EXPECT_EQ(s.progress.front(), "0/60 T546");
    EXPECT_EQ(s.progress.back(), "6/120 T545 ... T35") << "6 s after the alarm";
}

TEST(BumpTestRun, FailsWithoutGasOrWithoutTheAlarm)
{
    struct Case {
        const char* name;
        bool gas;
        bool alarmTrips;
        BumpFailure failure;
        double peak;
    };
    for (const Case& c : {Case{"no gas", false, true, BumpFailure::NoResponse, 0.0},
                          Case{"the alarm does not trip", true, false, BumpFailure::NoAlarm, 25.0}}) {
        SCOPED_TRACE(c.name);
        BumpSession s;
        if (c.gas)
            s.expose(250, 1, 1e9, 0, c.alarmTrips);
        const BumpTestRun run = s.run();
        EXPECT_EQ(run.result.verdict, BumpVerdict::Failed);
        EXPECT_EQ(run.result.failure, c.failure);
        EXPECT_DOUBLE_EQ(run.result.peak(), c.peak);
        EXPECT_NEAR(run.result.seconds, 60.001, 1e-6) << "ended by its limit, not by a reading";
        EXPECT_EQ(s.sim.counters().commands[0x20], 61) << "readings at 0 to 60 s";
        EXPECT_EQ(s.views.back().instruction, "T545 ... T36");
        EXPECT_EQ(s.writes(), 0);
    }
}

TEST(BumpTestRun, LimitFromTheSettingsAndAGasThatStays)
{
    BumpSession s;
    s.settings.limitSeconds = 5;
    s.settings.clearLimitSeconds = 3;
    s.expose(300, 2, 1e9);  // LOW at 2 s, never removed: not back by 5 s
    const BumpTestRun run = s.run();
    EXPECT_EQ(run.result.failure, BumpFailure::NotCleared);
    EXPECT_DOUBLE_EQ(run.result.secondsToAlarm, 2.0);
    EXPECT_NEAR(run.result.seconds, 5.001, 1e-6);
}

TEST(BumpTestRun, OxygenAlarmsAsItsReadingFalls)
{
    BumpSession s;
    s.sim.withState([](SimState& st) {
        SensorPage page = SensorPageFromWire(st.sensorWire);
        page.SensorCode = 4;
        page.LowAlarm = 195;
        page.HighAlarm = 235;
        st.sensorWire = EncodeSensorPage(page);
        st.channels[0].Value = 209;  // 20.9 % in clean air
    });
    // 18.0 % from 1 s to 4 s: LOW at 1 s, back to 20.9 % at 4 s.
    s.expose(180, 1, 4);
    const BumpTestRun run = s.run();
    EXPECT_EQ(run.result.verdict, BumpVerdict::Passed);
    EXPECT_DOUBLE_EQ(run.result.secondsToAlarm, 1.0);
    EXPECT_DOUBLE_EQ(run.result.seconds, 4.0);
    EXPECT_DOUBLE_EQ(run.result.peak(), 18.0) << "the lowest reading";
    EXPECT_EQ(s.views.back().peak, "18.0 %");
}

TEST(BumpTestRun, ReadingsThatStopComingLeaveItNotDone)
{
    BumpSession s;
    s.settings.limitSeconds = 5;  // each refused reading costs a reply's time-out
    s.onView = [&s](const BumpTestView& v) {
        if (v.value == "0.0 ppm" && v.elapsed == 1) {
            SimFaults f;
            f.nakCommands = {0x20};  // every reading refused from 2 s on
            s.sim.setFaults(f);
        }
    };
    const BumpTestRun run = s.run();
    EXPECT_EQ(run.result.verdict, BumpVerdict::NotDone);
    EXPECT_EQ(run.result.failure, BumpFailure::LinkLost);
    EXPECT_NEAR(run.result.seconds, 5.001, 1e-6);
    EXPECT_NE(run.linkResult, LR::Success);
    EXPECT_EQ(s.views.back().detail, "T465");
}

TEST(BumpTestRun, APageThatCannotBeReadStartsNothing)
{
    BumpSession s;
    SimFaults f;
    f.nakCommands = {0x50};
    s.sim.setFaults(f);
    const BumpTestRun run = s.run();
    EXPECT_EQ(run.linkResult, LR::Nak);
    EXPECT_FALSE(run.pageRead);
    EXPECT_EQ(run.result.verdict, BumpVerdict::None);
    EXPECT_TRUE(s.views.empty());
    EXPECT_EQ(s.sim.counters().commands[0x20], 0);
}

TEST(BumpTestRun, CancelEndsItAtAnyPhase)
{
    for (const bool inRemovePhase : {false, true}) {
        SCOPED_TRACE(inRemovePhase ? "remove phase" : "apply phase");
        BumpSession s;
        s.expose(200, 2, 1e9);
        s.onView = [&](const BumpTestView& v) {
            if (!v.value.isEmpty() && (v.phase == BumpPhase::Remove) == inRemovePhase)
                s.ctx.RequestCancel();
        };
        const BumpTestRun run = s.run();
        EXPECT_EQ(run.linkResult, LR::Cancelled);
        EXPECT_EQ(run.result.verdict, BumpVerdict::NotDone);
        EXPECT_EQ(run.result.failure, BumpFailure::Cancelled);
        EXPECT_EQ(s.views.back().detail, "T483");
        EXPECT_EQ(s.sim.counters().signOffs, 1) << "the detector answered: it gets its sign-off";
        EXPECT_LE(s.sim.counters().commands[0x20], 3);
    }
}

TEST(BumpTestRun, CancelFromAnotherThreadEndsARealWait)
{
    BumpSession s;
    SystemLoggerClock clock;
    std::atomic<bool> firstReading{false};
    s.onView = [&](const BumpTestView& v) {
        if (!v.value.isEmpty())
            firstReading = true;
    };
    std::thread canceller([&] {
        while (!firstReading)
            std::this_thread::yield();
        s.ctx.RequestCancel();
    });
    const BumpTestRun run = s.run(clock);
    canceller.join();
    EXPECT_EQ(run.result.failure, BumpFailure::Cancelled);
    EXPECT_LT(run.result.seconds, 60.0);
}

}  // namespace
