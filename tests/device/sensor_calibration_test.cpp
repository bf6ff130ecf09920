// The span gas rules, [SENSORCAL] in the settings file, and the calibration
// watch driven on a virtual clock by status sequences, scripted and random.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>

#include <QFile>
#include <QTemporaryDir>

#include "CalibrationOracle.h"
#include "MessageTable.h"
#include "ProfileFile.h"
#include "SensorCalibration.h"
#include "Settings.h"

namespace {

using namespace std::chrono_literals;
using Clock = SensorCalWatch::Clock;

TEST(SpanGas, O2RuleAndTenths)
{
    struct Case {
        std::uint8_t code;
        double entered;
        std::int16_t tenths;
    };
    const Case cases[] = {
        {4, 20.9, 180}, {4, 19.0, 190}, {4, 19.05, 180}, {4, 23.5, 235}, {4, 23.49, 180},
        {4, 18.0, 180}, {1, 20.9, 209}, {2, 50.0, 500},  {4, 0.0, 0},    {1, 0.25, 2},
        {1, 0.35, 4},   {1, 5000.0, 32767},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpanGasTenths(ApplyO2SpanRule(c.code, c.entered)), c.tenths) << int(c.code) << " " << c.entered;
}

TEST(SpanGas, SensorCalKeyCreatedOnceThenRead)
{
    QTemporaryDir dir;
    AppFolder = dir.path() + "/";
    {
        QFile f(AppFolder + "LUMARO.INI");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[SET]\r\nLANGUAGE=1\r\n[sensorcal]\r\nCO=1000\r\nSO2=70000\r\n");
    }
    EXPECT_EQ(LoadSensorCalSpanGas("H2S", 250), 250);  // created with the detector's value
    EXPECT_EQ(ReadProfileInt(SettingsFilePath(), "SENSORCAL", "H2S", -1), 250);
    EXPECT_EQ(LoadSensorCalSpanGas("h2s", 99), 250);   // present: the file wins
    EXPECT_EQ(LoadSensorCalSpanGas("co", 250), 1000);
    EXPECT_EQ(LoadSensorCalSpanGas("SO2", 1), std::int16_t(70000 - 65536));  // kept as 16 bits
    ASSERT_TRUE(StoreSensorCalSpanGas("CO", 500));
    EXPECT_EQ(LoadSensorCalSpanGas("CO", 250), 500);
    EXPECT_EQ(ReadProfileInt(SettingsFilePath(), "SET", "LANGUAGE", 0), 1);  // the rest kept
    AppFolder.clear();
}

// A detector seen through polls: scripted readings, optionally failing reads;
// after the script the last status stays.
struct VirtualDetector {
    struct Reading {
        std::uint8_t status;
        bool readFails = false;
    };
    std::deque<Reading> script;
    std::uint8_t status = 0x81;
    std::int16_t value = 0;
};

struct CalRun {
    SensorCalWatch watch;
    VirtualDetector det;
    Clock::time_point now = Clock::time_point{} + 1000s;
    std::vector<int> seenStatus;  // the watch's readings in order, caloracle::kLostReading for a failed one
    int aborts = 0;
    int polls = 0;
    std::function<void(CalRun&)> onPass;  // a user's request at a pass

    explicit CalRun(SensorCalSetup setup) : watch(std::move(setup)) {}

    static SensorCalSetup Setup(int calSeconds = 180, std::int16_t span = 500)
    {
        SensorCalSetup s;
        s.name = "H2S";
        s.units = "ppm";
        s.calTime = std::chrono::seconds(calSeconds);
        s.spanGasSetting = span;
        return s;
    }

    // Runs to the end; returns false when it would not end.
    bool Go()
    {
        watch.Begin(now);
        watch.StartAccepted();
        return Watch();
    }

    // Runs a watch already begun to its end.
    bool Watch()
    {
        for (int pass = 0; pass < 10000; ++pass) {
            if (onPass)
                onPass(*this);
            const auto next = watch.Advance(now);
            switch (next.action) {
            case SensorCalWatch::Action::Finished:
                return true;
            case SensorCalWatch::Action::Wait:
                EXPECT_GE(next.until, now);
                now = std::max(next.until, now + 1ms);
                break;
            case SensorCalWatch::Action::Abort:
                ++aborts;
                watch.AbortDone();
                now += 30ms;
                break;
            case SensorCalWatch::Action::Poll:
                Poll();
                break;
            }
        }
        return false;
    }

    // The detector's whole course: the readings taken, then those it would
    // have given had the watch kept polling (the script's rest, then the
    // status that stays).
    std::vector<int> Course() const
    {
        std::vector<int> course = seenStatus;
        for (const VirtualDetector::Reading& r : det.script)
            course.push_back(r.readFails ? caloracle::kLostReading : int(r.status));
        course.push_back(det.script.empty() ? det.status : det.script.back().status);
        return course;
    }

    void Poll()
    {
        ++polls;
        now += 30ms;
        bool ok = true;
        if (!det.script.empty()) {
            const auto r = det.script.front();
            det.script.pop_front();
            ok = !r.readFails;
            det.status = r.status;
        }
        if (!ok) {
            seenStatus.push_back(caloracle::kLostReading);
            watch.PollDone(now, false, SensorValue{});
            return;
        }
        seenStatus.push_back(det.status);
        watch.PollDone(now, true, SensorValue{det.value, 0, det.status, 0});
    }
};

class WatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearMessageTable();
        for (int n : {24, 35, 36, 46, 317, 318, 337, 339, 483})
            SetMessageText(n, QString("t%1").arg(n));
    }
    void TearDown() override { ClearMessageTable(); }
};

TEST_F(WatchTest, ScriptedEndings)
{
    using R = VirtualDetector::Reading;
    struct Case {
        const char* what;
        std::vector<R> script;
        CalVerdict verdict;
        QString label2;
        int aborts;
    };
    const Case cases[] = {
        {"passes", {{0x81}, {0x81}, {0x01}}, CalVerdict::OK, "t24 ... t35", 0},
        {"passes after failed reads while it calibrates", {{0x81, true}, {0x81}, {0x81, true}, {0x81}, {0x01}},
         CalVerdict::OK, "t24 ... t35", 0},
        // The end fell into a gap of failed reads: unknown, not a pass.
        {"ends while not answering", {{0x81}, {0x01, true}, {0x01}}, CalVerdict::NG, "t24 ... t36", 0},
        {"fails", {{0x81}, {0x09}}, CalVerdict::NG, "t24 ... t36", 0},
        // A fail bit beside the progress bit is left from an earlier
        // calibration: the reading that ends this one decides.
        {"fail bit of an earlier calibration while running, then clear", {{0x89}, {0x01}}, CalVerdict::OK,
         "t24 ... t35", 0},
        {"fail bit while running, then alone", {{0x89}, {0x09}}, CalVerdict::NG, "t24 ... t36", 0},
        // After the progress bit, a fail bit without it ends the calibration,
        // and a later clear reading does not undo it.
        {"fail bit, then running again and clear", {{0x81}, {0x09}, {0x81}, {0x01}}, CalVerdict::NG, "t24 ... t36", 0},
        // Before the progress bit the detector may still hold the fail bit
        // of an earlier calibration, and may raise the progress bit late:
        // neither bit decides yet.
        {"fail bit kept from before, the progress bit late, then clear", {{0x09}, {0x09}, {0x81}, {0x01}},
         CalVerdict::OK, "t24 ... t35", 0},
        {"fail bit kept from before, the progress bit late, then failed", {{0x09}, {0x81}, {0x09}}, CalVerdict::NG,
         "t24 ... t36", 0},
        {"both bits clear at first, the progress bit late", {{0x01}, {0x81}, {0x01}}, CalVerdict::OK, "t24 ... t35", 0},
        {"only the fail bit kept from before", {{0x09}}, CalVerdict::NG, "t24 ... t46", 1},
        // Never showing the progress bit: not calibrating. Ends at the progress limit.
        {"never in progress", {{0x01}, {0x01}, {0x01}, {0x01}, {0x01}, {0x01}, {0x01}, {0x01}}, CalVerdict::NG,
         "t24 ... t46", 1},
        {"stops answering", std::vector<R>(200, R{0x81, true}), CalVerdict::NG, "t24 ... t46", 1},
        {"never ends", std::vector<R>(200, R{0x81}), CalVerdict::NG, "t24 ... t46", 1},
    };
    for (const Case& c : cases) {
        CalRun run(CalRun::Setup());
        run.det.script.assign(c.script.begin(), c.script.end());
        ASSERT_TRUE(run.Go()) << c.what;
        EXPECT_EQ(run.watch.view().verdict, c.verdict) << c.what;
        EXPECT_EQ(run.watch.view().calLabel2, c.label2) << c.what;
        EXPECT_EQ(run.aborts, c.aborts) << c.what;
        EXPECT_EQ(run.watch.state(), c.aborts ? CalState::TimeLimit : CalState::GasRemoval) << c.what;
    }
}

TEST_F(WatchTest, LinesGaugeAndPollSpacing)
{
    CalRun run(CalRun::Setup(180, 505));
    run.det.script = {{0x81}, {0x81}, {0x01}};
    run.det.value = 50;  // below 50.5: the gas is gone at the first gas poll
    const Clock::time_point start = run.now;
    std::vector<Clock::time_point> pollTimes;
    run.onPass = [&](CalRun& r) {
        if (r.polls > int(pollTimes.size()))
            pollTimes.push_back(r.now);
    };
    ASSERT_TRUE(run.Go());
    const SensorCalView& v = run.watch.view();
    EXPECT_EQ(v.calLabel, "t317 ... t35");
    EXPECT_EQ(v.calLabel1, "t339 (H2S)... t35");
    EXPECT_EQ(v.verdict, CalVerdict::OK);
    EXPECT_EQ(v.gaugeMax, 180);
    // First poll 1.5 s after the start, then 1.5 s after each read; the gas
    // poll follows the last watching poll after 1.5 s.
    ASSERT_EQ(pollTimes.size(), 4u);
    EXPECT_EQ(pollTimes[0] - start, 1530ms);
    EXPECT_EQ(pollTimes[1] - pollTimes[0], 1530ms);
    EXPECT_EQ(pollTimes[3] - pollTimes[2], 1530ms);
    EXPECT_EQ(v.elapsedSeconds, 6);

    SensorCalWatch fresh(CalRun::Setup(180, 505));
    fresh.Begin(start);
    fresh.StartAccepted();
    EXPECT_EQ(fresh.view().calLabel1, "t337 (H2S)... 50.5 ppm");
    SensorCalWatch whole(CalRun::Setup(180, 500));
    whole.Begin(start);
    whole.StartAccepted();
    EXPECT_EQ(whole.view().calLabel1, "t337 (H2S)... 50 ppm");
    EXPECT_EQ(whole.view().calLabel2, "t318 ... ");
}

TEST_F(WatchTest, GasRemovalComparesRawValueInWholeUnits)
{
    // Span 50.0: the raw value (one decimal on the detector) must fall below 50.
    struct Case {
        std::int16_t raw;
        bool gone;
    };
    for (const Case c : {Case{49, true}, Case{50, false}, Case{499, false}, Case{0, true}}) {
        CalRun run(CalRun::Setup(180, 500));
        run.det.script = {{0x81}, {0x01}};
        run.det.value = c.raw;
        const Clock::time_point start = run.now;
        ASSERT_TRUE(run.Go());
        EXPECT_EQ(run.watch.view().verdict, CalVerdict::OK);  // the wait never changes the result
        EXPECT_EQ(run.watch.view().calLabel1.endsWith("t35"), c.gone) << c.raw;
        if (!c.gone) {
            // Gas polls every 3 s until 30 s after the end.
            EXPECT_GE(run.now - start, 33s);
            EXPECT_LT(run.now - start, 35s);
            EXPECT_EQ(run.polls, 2 + 10);  // 1.5 s, then every 3 s within the 30 s
        }
    }
}

TEST_F(WatchTest, CancelAndCloseRequests)
{
    struct Case {
        int atPoll;
        bool close;
        CalVerdict verdict;
        QString label2;
    };
    // Cancel while watching, cancel after the result (the dialog turns
    // it into NG), close while watching and during the gas wait.
    const Case cases[] = {
        {1, false, CalVerdict::NG, "t24 ... t483"},
        {3, false, CalVerdict::NG, "t24 ... t483"},
        {1, true, CalVerdict::None, "t318 ... "},
        {3, true, CalVerdict::OK, "t24 ... t35"},
    };
    for (const Case& c : cases) {
        CalRun run(CalRun::Setup());
        run.det.script = {{0x81}, {0x01}};
        run.det.value = 600;  // the gas stays
        run.onPass = [&](CalRun& r) {
            if (r.polls == c.atPoll) {
                if (c.close)
                    r.watch.RequestClose();
                else
                    r.watch.RequestCancel();
            }
        };
        ASSERT_TRUE(run.Go());
        EXPECT_EQ(run.aborts, 1) << c.atPoll << c.close;
        EXPECT_EQ(run.watch.closeRequested(), c.close);
        EXPECT_EQ(run.watch.view().verdict, c.verdict) << c.atPoll << c.close;
        EXPECT_EQ(run.watch.view().calLabel2, c.label2) << c.atPoll << c.close;
    }
}

TEST_F(WatchTest, StartOutcomes)
{
    const Clock::time_point t0 = Clock::time_point{} + 5s;
    SensorCalWatch refused(CalRun::Setup());
    refused.Begin(t0);
    refused.StartRefused();
    EXPECT_FALSE(refused.running());
    EXPECT_EQ(refused.view().verdict, CalVerdict::NG);
    EXPECT_EQ(refused.view().calLabel, "t317 ... t36");

    // No answer to the step, and the look at the detector finds the fail bit,
    // alone or beside the progress bit: the fail bit of an earlier
    // calibration, which does not decide; the calibration is watched.
    for (const std::uint8_t status : {0x09, 0x89}) {
        CalRun kept(CalRun::Setup());
        kept.det.script = {{0x81}, {0x01}};
        kept.watch.Begin(kept.now);
        kept.watch.StartChecked(SensorValue{0, 0, status, 0});
        EXPECT_TRUE(kept.watch.running()) << int(status);
        EXPECT_EQ(kept.watch.view().verdict, CalVerdict::None) << int(status);
        kept.Watch();
        EXPECT_EQ(kept.watch.view().verdict, CalVerdict::OK) << int(status);
        EXPECT_EQ(kept.watch.view().calLabel2, "t24 ... t35") << int(status);
    }

    // No answer to the step, fail bit clear: watched with empty lines. A first
    // poll that finds the progress bit already clear is no proof of a
    // calibration: the watch waits for the bit and gives up at its limit.
    CalRun unclear(CalRun::Setup());
    unclear.det.script.assign(20, {0x01});
    unclear.watch.Begin(unclear.now);
    unclear.watch.StartChecked(SensorValue{0, 0, 0x01, 0});
    EXPECT_TRUE(unclear.watch.running());
    EXPECT_TRUE(unclear.watch.view().calLabel.isEmpty());
    unclear.Watch();
    EXPECT_EQ(unclear.watch.view().verdict, CalVerdict::NG);
    EXPECT_EQ(unclear.watch.view().calLabel2, "t24 ... t46");
}

// Random status sequences with random read failures, the fail bit kept from
// before and the progress bit late among them: OK exactly for a clean pass of
// the readings the watch took, NG by the fail bit or the time limit only when
// they are not one, and every run ends within the calibration time plus the
// gas wait.
TEST_F(WatchTest, RandomSequencesOkOnlyForACleanPass)
{
    std::mt19937 rng(20261230);
    const std::uint8_t statuses[] = {0x81, 0x89, 0x01, 0x09, 0x81, 0x01};
    int oks = 0, failed = 0, timedOut = 0;
    for (int run = 0; run < 3000; ++run) {
        CalRun r(CalRun::Setup(60, 500));
        const int length = int(rng() % 12);
        for (int i = 0; i < length; ++i)
            r.det.script.push_back({statuses[rng() % 6], rng() % 5 == 0});
        r.det.value = std::int16_t(rng() % 2 ? 10 : 900);
        const Clock::time_point start = r.now;
        ASSERT_TRUE(r.Go()) << run;
        EXPECT_LE(r.now - start, 60s + 30s + 5s) << run;
        const bool clean = caloracle::CleanPass(r.seenStatus);
        const SensorCalView& v = r.watch.view();
        if (v.verdict == CalVerdict::OK) {
            ++oks;
            EXPECT_TRUE(clean) << run;
        } else if (v.calLabel2 == "t24 ... t46") {
            ++timedOut;
            EXPECT_EQ(v.verdict, CalVerdict::NG) << run;
            EXPECT_FALSE(clean) << run;
        } else {
            ++failed;
            EXPECT_EQ(v.verdict, CalVerdict::NG) << run;
            EXPECT_EQ(v.calLabel2, "t24 ... t36") << run;
            EXPECT_FALSE(caloracle::CleanPass(r.Course())) << run;
        }
    }
    // Every outcome occurs, so the property is not met vacuously.
    EXPECT_GT(oks, 100);
    EXPECT_GT(failed, 100);
    EXPECT_GT(timedOut, 100);
    RecordProperty("ok", oks);
    RecordProperty("ng_failed", failed);
    RecordProperty("ng_time_limit", timedOut);
}

}  // namespace
