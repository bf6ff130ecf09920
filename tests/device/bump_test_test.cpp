// The bump test's state machine on a made-up clock: readings at whole seconds
// from 0, the limits asked of the machine after each one. Every expected
// outcome below is worked out by hand from the rules: the alarm within the
// apply limit (a reading at the limit counts), the reading back from the
// level within the clear limit, both measured from the phase's start.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

#include "BumpTest.h"
#include "GlobalUtils.h"
#include "ProfileFile.h"

namespace {

using namespace std::chrono_literals;
using TimePoint = BumpTest::TimePoint;

QString Text(int n) { return QStringLiteral("T%1").arg(n); }

// One reading: the raw value, its decimals, the LOW flag; lost: no reading.
struct R {
    std::int16_t value = 0;
    int decimals = 1;
    bool low = false;
    bool lost = false;
};
constexpr std::int16_t OL = 32767;
R Low(std::int16_t v, int d = 1) { return R{v, d, true}; }
R Plain(std::int16_t v, int d = 1) { return R{v, d, false}; }
const R kLost{0, 1, false, true};

SensorValue Value(const R& r)
{
    return SensorValue{r.value, 0, std::uint8_t(r.decimals), std::uint8_t(r.low ? 0x04 : 0)};
}

BumpTestSetup Limits(std::uint16_t lowAlarm = 100, bool falling = false, int apply = 60, int clear = 120)
{
    BumpTestSetup s;
    s.lowAlarm = lowAlarm;
    s.unit = QStringLiteral("ppm");
    s.falling = falling;
    s.applyLimit = std::chrono::seconds(apply);
    s.clearLimit = std::chrono::seconds(clear);
    return s;
}

// Feeds the script one reading a second (the last entry stays), asks for the
// limits after each, and also at the deadline the machine names when it
// falls before the next reading. Returns the end time in seconds.
double Feed(BumpTest& test, const std::vector<R>& script)
{
    const TimePoint t0 = TimePoint{} + 1000s;
    test.Begin(t0);
    TimePoint now = t0;
    for (int i = 0; i < 1000 && !test.done(); ++i) {
        now = t0 + std::chrono::seconds(i);
        const R& r = script[std::min<std::size_t>(std::size_t(i), script.size() - 1)];
        if (r.lost)
            test.OnReadFailed();
        else
            test.OnReading(Value(r), now);
        const TimePoint limit = test.Advance(now);
        if (!test.done() && limit < now + 1s) {
            now = limit;
            test.Advance(now);
        }
    }
    return std::chrono::duration<double>(now - t0).count();
}

std::vector<R> Repeat(const R& r, int n) { return std::vector<R>(std::size_t(n), r); }
std::vector<R> Then(std::vector<R> a, const std::vector<R>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(BumpTestMachine, OutcomesByHand)
{
    struct Case {
        const char* name;
        BumpTestSetup setup;
        std::vector<R> script;
        BumpVerdict verdict;
        BumpFailure failure;
        double toAlarm;  // -1: not reached
        double end;
        const char* peak;
    };
    const Case cases[] = {
        {"gas applied and removed", Limits(),
         {Plain(0), Plain(0), Plain(50), Low(120), Low(150), Plain(80), Plain(30)},
         BumpVerdict::Passed, BumpFailure::None, 3, 5, "15.0 ppm"},
        {"flag a reading after the level", Limits(), {Plain(0), Plain(120), Low(130), Plain(40)},
         BumpVerdict::Passed, BumpFailure::None, 2, 3, "13.0 ppm"},
        {"exactly at the level reaches it; just below is back", Limits(), {Plain(0), Low(100), Plain(99)},
         BumpVerdict::Passed, BumpFailure::None, 1, 2, "10.0 ppm"},
        {"a flag kept latched does not hold the test", Limits(), {Low(150), Low(20)},
         BumpVerdict::Passed, BumpFailure::None, 0, 1, "15.0 ppm"},
        {"no gas: no response once 60 s have passed", Limits(), {Plain(0)},
         BumpVerdict::Failed, BumpFailure::NoResponse, -1, 60.001, "0.0 ppm"},
        {"gas but no LOW flag", Limits(), {Plain(0), Plain(150)},
         BumpVerdict::Failed, BumpFailure::NoAlarm, -1, 60.001, "15.0 ppm"},
        {"the alarm at the limit itself counts", Limits(), Then(Repeat(Plain(0), 60), {Low(150), Plain(0)}),
         BumpVerdict::Passed, BumpFailure::None, 60, 61, "15.0 ppm"},
        {"the alarm just after the limit is too late", Limits(), Then(Repeat(Plain(0), 61), {Low(150)}),
         BumpVerdict::Failed, BumpFailure::NoResponse, -1, 60.001, "0.0 ppm"},
        {"the gas stays: not cleared 120 s after the alarm", Limits(), {Plain(0), Plain(0), Low(150)},
         BumpVerdict::Failed, BumpFailure::NotCleared, 2, 122.001, "15.0 ppm"},
        {"lost readings in between", Limits(), {Plain(0), kLost, kLost, Low(150), kLost, Plain(20)},
         BumpVerdict::Passed, BumpFailure::None, 3, 5, "15.0 ppm"},
        {"no reading since the last lost one when the limit passes", Limits(), {Plain(0), kLost},
         BumpVerdict::NotDone, BumpFailure::LinkLost, -1, 60.001, "0.0 ppm"},
        {"over range reaches any level", Limits(), {Plain(0), Low(OL), Plain(10)},
         BumpVerdict::Passed, BumpFailure::None, 1, 2, "OL"},
        {"two decimals: 9.99 is below 10.0, 10.00 is not", Limits(), {Low(999, 2), Low(1000, 2), Plain(500, 2)},
         BumpVerdict::Passed, BumpFailure::None, 1, 2, "10.00 ppm"},
        {"no decimals: 10 is below 10.5, 11 is not", Limits(105), {Low(10, 0), Low(11, 0), Plain(3, 0)},
         BumpVerdict::Passed, BumpFailure::None, 1, 2, "11 ppm"},
        {"a shorter limit", Limits(100, false, 5), {Plain(0)},
         BumpVerdict::Failed, BumpFailure::NoResponse, -1, 5.001, "0.0 ppm"},
        {"a shorter clear limit counts from the alarm", Limits(100, false, 60, 3), {Plain(0), Low(150)},
         BumpVerdict::Failed, BumpFailure::NotCleared, 1, 4.001, "15.0 ppm"},
        {"oxygen: the alarm as the reading falls to 19.5", Limits(195, true),
         {Plain(209), Plain(200), Low(190), Low(185), Plain(200)},
         BumpVerdict::Passed, BumpFailure::None, 2, 4, "18.5 ppm"},
        {"oxygen: 19.5 itself reaches the level, 19.6 is back", Limits(195, true), {Plain(209), Low(195), Plain(196)},
         BumpVerdict::Passed, BumpFailure::None, 1, 2, "19.5 ppm"},
        {"oxygen in clean air does not reach a falling level", Limits(195, true), {Low(209)},
         BumpVerdict::Failed, BumpFailure::NoResponse, -1, 60.001, "20.9 ppm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BumpTest test(c.setup, Text);
        const double end = Feed(test, c.script);
        const BumpTestResult& r = test.result();
        EXPECT_EQ(r.verdict, c.verdict);
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_DOUBLE_EQ(r.secondsToAlarm, c.toAlarm);
        EXPECT_NEAR(end, c.end, 1e-9);
        EXPECT_NEAR(r.seconds, c.end, 1e-9);
        EXPECT_EQ(test.view().peak, QString::fromUtf8(c.peak));
    }
}

TEST(BumpTestMachine, NoResponseAndNoAlarmAreToldApart)
{
    // The reading reached the level but the flag never came: the level was reached.
    BumpTest noAlarm(Limits(), Text);
    Feed(noAlarm, {Plain(150)});
    EXPECT_TRUE(noAlarm.result().levelReached);
    EXPECT_FALSE(noAlarm.result().alarmSeen);
    // The flag came, but the reading stayed below: the sensor did not respond.
    BumpTest noResponse(Limits(), Text);
    Feed(noResponse, {Low(50)});
    EXPECT_EQ(noResponse.result().failure, BumpFailure::NoResponse);
    EXPECT_FALSE(noResponse.result().levelReached);
    EXPECT_TRUE(noResponse.result().alarmSeen);
}

TEST(BumpTestMachine, WhatTheDialogShows)
{
    BumpTest test(Limits(), Text);
    const TimePoint t0 = TimePoint{} + 5s;
    test.Begin(t0);
    EXPECT_EQ(test.view().instruction, "T546");
    EXPECT_EQ(test.view().limit, 60);
    EXPECT_TRUE(test.view().value.isEmpty());

    test.OnReading(Value(Plain(42)), t0 + 1500ms);
    EXPECT_EQ(test.view().value, "4.2 ppm");
    EXPECT_EQ(test.view().elapsed, 1);
    EXPECT_FALSE(test.view().alarm);

    test.OnReading(Value(Low(125)), t0 + 3s);
    EXPECT_EQ(test.view().phase, BumpPhase::Remove);
    EXPECT_EQ(test.view().instruction, "T547");
    EXPECT_EQ(test.view().limit, 120);
    EXPECT_EQ(test.view().elapsed, 0);
    EXPECT_TRUE(test.view().alarm);

    test.OnReading(Value(Plain(10)), t0 + 4s);
    EXPECT_TRUE(test.done());
    EXPECT_EQ(test.view().instruction, "T545 ... T35");
    EXPECT_EQ(test.view().detail, "T552: 3 T9");
    EXPECT_EQ(test.view().tone, BumpTestView::Tone::Good);
    EXPECT_EQ(test.view().peak, "12.5 ppm");
    EXPECT_DOUBLE_EQ(test.result().peak(), 12.5);
    EXPECT_EQ(test.Advance(t0 + 10s), TimePoint::max());

    // A failure's reason; the progress bar stays at the limit.
    BumpTest failed(Limits(), Text);
    Feed(failed, {Plain(0)});
    EXPECT_EQ(failed.view().instruction, "T545 ... T36");
    EXPECT_EQ(failed.view().detail, "T548");
    EXPECT_EQ(failed.view().elapsed, 60);
    EXPECT_EQ(failed.view().tone, BumpTestView::Tone::Bad);
}

TEST(BumpTestMachine, CancelAndLinkLostEndItAsNotDone)
{
    struct Case {
        bool cancel;
        BumpFailure failure;
        const char* detail;
    };
    for (const Case& c : {Case{true, BumpFailure::Cancelled, "T483"}, Case{false, BumpFailure::LinkLost, "T465"}}) {
        BumpTest test(Limits(), Text);
        const TimePoint t0 = TimePoint{} + 5s;
        test.Begin(t0);
        test.OnReading(Value(Low(150)), t0 + 1s);  // in the remove phase
        c.cancel ? test.Cancel(t0 + 2s) : test.LinkLost(t0 + 2s);
        EXPECT_TRUE(test.done());
        EXPECT_EQ(test.result().verdict, BumpVerdict::NotDone);
        EXPECT_EQ(test.result().failure, c.failure);
        EXPECT_EQ(test.view().instruction, "T545 ... T551");
        EXPECT_EQ(test.view().detail, c.detail);
        // Nothing changes it afterwards.
        test.OnReading(Value(Plain(0)), t0 + 3s);
        EXPECT_EQ(test.result().verdict, BumpVerdict::NotDone);
    }
}

TEST(BumpTestSetupFromPage, LevelUnitDirectionAndLimits)
{
    SensorTypes = BuiltInSensorTypes();
    SensorPage page = DefaultPageImage().Sensor;
    BumpTestSettings settings;
    settings.limitSeconds = 30;
    settings.clearLimitSeconds = 45;

    page.LowAlarm = 50;
    page.SensorCode = 1;  // H2S
    BumpTestSetup s = MakeBumpTestSetup(page, settings);
    EXPECT_EQ(s.lowAlarm, 50);
    EXPECT_EQ(s.unit, "ppm");
    EXPECT_FALSE(s.falling);
    EXPECT_EQ(s.applyLimit, 30s);
    EXPECT_EQ(s.clearLimit, 45s);

    page.SensorCode = 4;  // O2
    s = MakeBumpTestSetup(page, settings);
    EXPECT_EQ(s.unit, "%");
    EXPECT_TRUE(s.falling);

    page.SensorCode = 99;  // no such type
    EXPECT_TRUE(MakeBumpTestSetup(page, settings).unit.isEmpty());
}

TEST(BumpTestSettingsFile, LimitsWithTheirDefaults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AppFolder = dir.path() + QLatin1Char('/');
    struct Case {
        const char* limit;  // nullptr: no key
        const char* clear;
        int wantLimit, wantClear;
    };
    const Case cases[] = {
        {nullptr, nullptr, 60, 120}, {"30", "90", 30, 90}, {"0", "-5", 60, 120},
        {"3600", "3601", 3600, 120}, {"abc", " 15 ", 60, 15},
    };
    for (const Case& c : cases) {
        QFile::remove(SettingsFilePath());
        if (c.limit) {
            ASSERT_TRUE(WriteProfileString(SettingsFilePath(), "BUMPTEST", "Limit", c.limit));
        }
        if (c.clear) {
            ASSERT_TRUE(WriteProfileString(SettingsFilePath(), "bumptest", "ClearLimit", c.clear));
        }
        const BumpTestSettings b = LoadBumpTestSettings();
        EXPECT_EQ(b.limitSeconds, c.wantLimit) << (c.limit ? c.limit : "none");
        EXPECT_EQ(b.clearLimitSeconds, c.wantClear) << (c.clear ? c.clear : "none");
    }
}

}  // namespace
