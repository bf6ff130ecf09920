// The gas logger's calibration watch as a state machine on a virtual clock:
// a small loop does what the machine asks (steps, page reads, a reading a
// second) and writes down the link work and the reports with their times.
// Every expected trace below is worked out by hand from the rules: a reading
// at 0 s and every second after; the progress bit within 10 s of the accepted
// step, its end within 200 s of the pass that saw it.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "LoggerCalibration.h"

namespace {

using namespace std::chrono_literals;
using TimePoint = LoggerCalibration::TimePoint;
using Action = LoggerCalibration::Action;

constexpr int kLost = -1;  // a read cycle that failed

QString Text(int n) { return QStringLiteral("T%1").arg(n); }

const char* OutcomeName(CalOutcome o)
{
    switch (o) {
    case CalOutcome::Passed: return "passed";
    case CalOutcome::Failed: return "failed";
    case CalOutcome::TimedOut: return "timedout";
    case CalOutcome::Aborted: return "aborted";
    case CalOutcome::NotDone: return "notdone";
    case CalOutcome::Started: return "started";
    case CalOutcome::None: return "none";
    }
    return "?";
}

SensorPage Page(std::uint16_t zero, std::uint16_t span, std::int16_t gas)
{
    SensorPage p{};
    p.ZeroCount = zero;
    p.SpanCount = span;
    p.SpanGas = gas;
    return p;
}

struct Loop {
    LoggerCalibration cal{Text};
    const TimePoint t0 = TimePoint{} + 1000s;
    TimePoint now = t0;
    std::deque<int> readings;  // statuses in order; the last one stays
    std::map<std::uint8_t, LinkResult> stepResults;  // default: accepted
    std::map<int, std::uint8_t> requestsAt;          // a button's step at that whole second
    bool pageOk = true;
    SensorPage stored = Page(815, 5600, 500);  // what the detector holds after the step
    std::string trace;

    std::string At() const
    {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - t0).count();
        QString s = QString::number(ms / 1000.0, 'f', 3);
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith('.'))
            s.chop(1);
        return "@" + s.toStdString();
    }
    void Note(const std::string& what)
    {
        if (!trace.empty())
            trace += ' ';
        trace += what + At();
    }

    void Run(std::uint8_t step)
    {
        cal.Reset(Page(800, 5400, 250));
        cal.Request(step);
        TimePoint nextRead = now;
        bool ended = false;
        for (int pass = 0; pass < 1000 && !ended; ++pass) {
            const auto second = std::chrono::duration_cast<std::chrono::milliseconds>(now - t0).count();
            if (second % 1000 == 0 && requestsAt.count(int(second / 1000)))
                cal.Request(requestsAt[int(second / 1000)]);
            TimePoint until = TimePoint::max();
            bool readNow = false;
            for (bool more = true; more;) {
                const LoggerCalibration::Next n = cal.AdvanceCalibration(now);
                switch (n.action) {
                case Action::SendStep: {
                    Note(QString::number(n.step, 16).toStdString());
                    const auto r = stepResults.find(n.step);
                    cal.StepSent(n.step, r == stepResults.end() ? LinkResult(LR::Success) : r->second, now);
                    break;
                }
                case Action::ReadPage:
                    Note(n.reach ? "values" : "zero");
                    cal.PageRead(pageOk, stored);
                    break;
                case Action::Report:
                    Note(OutcomeName(n.outcome));
                    ended = ended || IsFinalOutcome(n.outcome);
                    break;
                case Action::ReadNow:
                    readNow = true;
                    more = false;
                    break;
                case Action::Wait:
                    EXPECT_GT(n.until, now);
                    until = n.until;
                    more = false;
                    break;
                }
            }
            if (readNow || now >= nextRead) {
                const int status = readings.empty() ? 0 : readings.front();
                if (readings.size() > 1)
                    readings.pop_front();
                if (status == kLost)
                    cal.OnReadFailed();
                else
                    cal.OnReading(SensorValue{0, 0, std::uint8_t(status), 0});
                nextRead = now + 1s;
            }
            now = std::min(nextRead, until);
        }
    }
};

TEST(LoggerCalibrationWatch, HandWrittenCases)
{
    struct Case {
        const char* what;
        std::uint8_t step;
        std::vector<int> readings;
        std::map<std::uint8_t, LinkResult> stepResults;
        std::map<int, std::uint8_t> requestsAt;
        std::string trace;
        const char* label;
        LoggerCalState state;
    };
    const std::vector<Case> cases = {
        // Passes: the first reading after the progress bit with it clear and
        // the fail bit clear; values read again at once.
        {"full calibration", 0x42, {0x80, 0x80, 0x00}, {}, {}, "42@0 values@3 passed@3", "T24 ... T35",
         LoggerCalState::Finished},
        {"fail bit kept from before, progress bit late", 0x41, {0x08, 0x08, 0x80, 0x00}, {}, {},
         "41@0 values@4 passed@4", "T24 ... T35", LoggerCalState::Finished},
        {"fail bit kept from before beside the progress bit", 0x41, {0x88, 0x88, 0x00}, {}, {},
         "41@0 values@3 passed@3", "T24 ... T35", LoggerCalState::Finished},
        {"both bits clear before the progress bit", 0x41, {0x00, 0x80, 0x00}, {}, {}, "41@0 values@3 passed@3",
         "T24 ... T35", LoggerCalState::Finished},
        {"a failed cycle before the progress bit", 0x41, {kLost, 0x80, 0x00}, {}, {}, "41@0 values@3 passed@3",
         "T24 ... T35", LoggerCalState::Finished},
        // Fails: the fail bit in the end reading, or an end that may have
        // come while no reading did.
        {"fail bit after the progress bit", 0x41, {0x80, 0x08}, {}, {}, "41@0 failed@2", "T24 ... T36",
         LoggerCalState::Finished},
        {"fail bit kept from before, then progress and the fail bit", 0x42, {0x08, 0x80, 0x08}, {}, {},
         "42@0 failed@3", "T24 ... T36", LoggerCalState::Finished},
        {"a failed cycle after the progress bit, then clear", 0x41, {0x80, kLost, 0x00}, {}, {}, "41@0 failed@3",
         "T24 ... T36", LoggerCalState::Finished},
        // Time limits: the abort step in the first pass after the limit,
        // whatever it comes to.
        {"only the fail bit kept from before", 0x41, {0x08}, {}, {}, "41@0 43@10.001 timedout@10.001",
         "T320 ... T46", LoggerCalState::Finished},
        {"the abort of the time-out gets no answer", 0x41, {0x00}, {{0x43, LR::NoResponse}}, {},
         "41@0 43@10.001 timedout@10.001", "T320 ... T46", LoggerCalState::Finished},
        {"never ends", 0x42, {0x80}, {}, {}, "42@0 43@201.001 timedout@201.001", "T321 ... T46",
         LoggerCalState::Finished},
        // The other steps and refusals.
        {"zero step", 0x40, {0x00}, {}, {}, "40@0 zero@0 passed@0", "T317 ... T35", LoggerCalState::Idle},
        {"abort while nothing is watched", 0x43, {0x00}, {}, {}, "43@0 aborted@0", "T320 ... T35",
         LoggerCalState::Idle},
        {"abort while calibrating", 0x41, {0x80}, {}, {{3, 0x43}}, "41@0 43@3 aborted@3", "T320 ... T35",
         LoggerCalState::Finished},
        {"span step refused", 0x41, {}, {{0x41, LR::Nak}}, {}, "41@0 notdone@0", "T318 ... T45", LoggerCalState::Idle},
        {"full step answered with an error", 0x42, {}, {{0x42, LR::Error}}, {}, "42@0 notdone@0", "T319 ... T331",
         LoggerCalState::Idle},
        {"span step answered with an error", 0x41, {}, {{0x41, LR::Error}}, {}, "41@0 notdone@0", "T318 ... T36",
         LoggerCalState::Idle},
        {"span step not reaching the detector", 0x41, {}, {{0x41, LR::NoWakeUp}}, {}, "41@0 notdone@0",
         "T318 ... T467", LoggerCalState::Idle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loop loop;
        loop.readings.assign(c.readings.begin(), c.readings.end());
        loop.stepResults = c.stepResults;
        loop.requestsAt = c.requestsAt;
        loop.Run(c.step);
        EXPECT_EQ(loop.trace, c.trace);
        EXPECT_EQ(loop.cal.view().label, QString::fromLatin1(c.label));
        EXPECT_EQ(loop.cal.state(), c.state);
        EXPECT_TRUE(loop.cal.view().stepButtonsEnabled);
    }
}

TEST(LoggerCalibrationWatch, TheAreaWhileWatchingAndAfter)
{
    // One call at a time, to look at the area on the way.
    Loop loop;
    loop.cal.Reset(Page(800, 5400, 250));
    EXPECT_EQ(loop.cal.view().spanGas, "25.0");
    loop.cal.Request(0x42);
    auto next = loop.cal.AdvanceCalibration(loop.now);
    ASSERT_EQ(next.action, Action::SendStep);
    loop.cal.StepSent(0x42, LR::Success, loop.now);
    EXPECT_EQ(loop.cal.view().label, "T319 ... T44");
    EXPECT_EQ(loop.cal.view().outcome, CalOutcome::Started);
    EXPECT_FALSE(loop.cal.view().stepButtonsEnabled);
    EXPECT_EQ(loop.cal.AdvanceCalibration(loop.now).action, Action::ReadNow);
    EXPECT_EQ(loop.cal.state(), LoggerCalState::AwaitingProgress);

    // 0 s: the kept fail bit; 1 s: the progress bit.
    loop.cal.OnReading(SensorValue{0, 0, 0x08, 0});
    next = loop.cal.AdvanceCalibration(loop.t0 + 1s);
    EXPECT_EQ(next.action, Action::Wait);
    EXPECT_EQ(next.until, loop.t0 + 10001ms);
    EXPECT_EQ(loop.cal.view().label, "T319 ... T44");
    loop.cal.OnReading(SensorValue{0, 0, 0x80, 0});
    // 2 s: calibrating, its 200 s counted from here.
    next = loop.cal.AdvanceCalibration(loop.t0 + 2s);
    EXPECT_EQ(loop.cal.state(), LoggerCalState::Calibrating);
    EXPECT_EQ(loop.cal.view().label, "T318....");
    EXPECT_EQ(next.until, loop.t0 + 202001ms);
    loop.cal.OnReading(SensorValue{0, 0, 0x80, 0});
    loop.cal.AdvanceCalibration(loop.t0 + 39s + 600ms);
    EXPECT_EQ(loop.cal.view().gauge, 38);
    EXPECT_EQ(loop.cal.view().progress, "(38)");
    // The end: gauge at 100 of 200, the values the detector stored.
    loop.cal.OnReading(SensorValue{0, 0, 0x00, 0});
    next = loop.cal.AdvanceCalibration(loop.t0 + 41s);
    ASSERT_EQ(next.action, Action::ReadPage);
    EXPECT_TRUE(next.reach);
    loop.cal.PageRead(true, Page(822, 5431, 500));
    next = loop.cal.AdvanceCalibration(loop.t0 + 41s);
    EXPECT_EQ(next.action, Action::Report);
    EXPECT_EQ(next.outcome, CalOutcome::Passed);
    const CalibrationView& v = loop.cal.view();
    EXPECT_EQ(v.gauge, 100);
    EXPECT_EQ(v.tone, CalibrationView::Tone::Good);
    EXPECT_EQ(v.spanGas, "50.0");
    EXPECT_EQ(v.zeroCount, "822");
    EXPECT_EQ(v.spanCount, "5431");
    // Reported once; then the buttons come back and nothing is due.
    next = loop.cal.AdvanceCalibration(loop.t0 + 41s);
    EXPECT_EQ(next.action, Action::Wait);
    EXPECT_EQ(next.until, TimePoint::max());
    EXPECT_TRUE(loop.cal.view().stepButtonsEnabled);
}

TEST(LoggerCalibrationWatch, AFailedPageReadKeepsTheValues)
{
    for (const std::uint8_t step : {std::uint8_t(0x40), std::uint8_t(0x42)}) {
        Loop loop;
        loop.readings = {0x80, 0x00};
        loop.pageOk = false;
        loop.Run(step);
        EXPECT_EQ(loop.cal.view().outcome, CalOutcome::Passed) << int(step);
        EXPECT_EQ(loop.cal.view().zeroCount, "800") << int(step);
        EXPECT_EQ(loop.cal.view().spanCount, "5400") << int(step);
    }
}

}  // namespace
