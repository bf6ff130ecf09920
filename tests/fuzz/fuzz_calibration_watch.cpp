// The calibration watches of the calibration dialog and of the gas reading
// logger, on a virtual clock, against the pass rule written apart from them
// (tests/support/CalibrationOracle.h). Input: byte 0 picks the flow (bit 0:
// the logger) and its start (bits 1-2), byte 1 the sensor type's CalTime;
// then events of two bytes each, one per poll or read cycle: a kind (low
// four bits: 0-11 an answered reading, 12 a lost one, 13 Cancel or Cal.
// Abort, 14 Close or a new calibration, 15 a step refused; high four bits: a
// delay of that many half seconds) and the gas channel's Status. When the
// events run out the detector goes silent.
//
// Properties: OK (passed) only when the readings since the step was accepted
// form a clean pass; NG (failed) never for a clean pass unless the user or a
// time limit ended the watch; a silent detector never holds a watch past its
// time limits; a wait never goes back in time.
#include <vector>

#include "CalibrationOracle.h"
#include "FuzzSupport.h"
#include "LoggerCalibration.h"
#include "SensorCalibration.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Event {
    int kind = 12;  // lost, once the input is used up
    std::chrono::milliseconds delay{0};
    std::uint8_t status = 0;
};

class Events {
public:
    Events(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool exhausted() const { return m_at + 2 > m_size; }
    Event next()
    {
        Event e;
        if (exhausted())
            return e;
        e.kind = m_data[m_at] & 0x0F;
        e.delay = std::chrono::milliseconds((m_data[m_at] >> 4) * 500);
        e.status = m_data[m_at + 1];
        m_at += 2;
        return e;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 2;
};

SensorValue Reading(std::uint8_t status)
{
    // The value falls with the low bits, so that the gas removal may end.
    return SensorValue{std::int16_t(status & 0x3F), 0, status, 0};
}

void DialogFlow(const std::uint8_t* data, std::size_t size)
{
    SensorCalSetup setup;
    setup.name = QStringLiteral("H2S");
    setup.units = QStringLiteral("ppm");
    setup.calTime = std::chrono::seconds(size > 1 ? 10 + data[1] : 60);
    setup.spanGasSetting = 250;
    SensorCalWatch watch(setup);
    Events events(data, size);
    std::vector<int> readings;

    Clock::time_point now{};
    Clock::time_point silentSince = Clock::time_point::max();
    watch.Begin(now);
    const int startMode = size > 0 ? (data[0] >> 1) & 3 : 0;
    if (startMode == 0) {
        watch.StartAccepted();
    } else if (startMode == 1) {
        watch.StartRefused();
    } else if (startMode == 2) {
        watch.StartUnreached();
    } else {
        const Event e = events.next();
        readings.push_back(e.status);
        watch.StartChecked(Reading(e.status));
    }

    bool userEnded = false, limitEnded = false;
    for (int pass = 0; pass < 100000; ++pass) {
        const SensorCalWatch::Next next = watch.Advance(now);
        if (next.action == SensorCalWatch::Action::Finished)
            break;
        if (next.action == SensorCalWatch::Action::Wait) {
            FUZZ_CHECK(next.until >= now, "a wait never goes back in time");
            now = std::max(next.until, now + 1ms);
            continue;
        }
        if (next.action == SensorCalWatch::Action::Abort) {
            limitEnded = limitEnded || !userEnded;
            watch.AbortDone();
            continue;
        }
        const bool watching = watch.state() == CalState::Watching;
        const Event e = events.next();
        now += e.delay;
        if (e.kind == 13 || e.kind == 14) {
            userEnded = true;
            e.kind == 13 ? watch.RequestCancel() : watch.RequestClose();
            continue;
        }
        const bool ok = e.kind < 12;
        if (watching)
            readings.push_back(ok ? int(e.status) : caloracle::kLostReading);
        watch.PollDone(now, ok, Reading(e.status));
        if (events.exhausted() && silentSince == Clock::time_point::max())
            silentSince = now;
        if (silentSince != Clock::time_point::max())
            FUZZ_CHECK(now - silentSince <= setup.calTime + setup.timings.gasWait + 10s,
                       "a silent detector does not hold the watch past its limits");
    }
    FUZZ_CHECK(!watch.running(), "the watch ends");

    const bool clean = caloracle::CleanPass(readings);
    const CalVerdict verdict = watch.view().verdict;
    FUZZ_CHECK(verdict != CalVerdict::OK || clean, "OK only for a clean pass");
    if (!userEnded && !limitEnded && startMode != 1)
        FUZZ_CHECK(verdict != CalVerdict::NG || !clean, "no NG for a clean pass");
}

void LoggerFlow(const std::uint8_t* data, std::size_t size)
{
    LoggerCalibration cal;
    cal.Reset(DefaultPageImage().Sensor);
    cal.Request(size > 0 && (data[0] & 2) ? kCalStepCalibrate : kCalStepSpan);
    Events events(data, size);
    std::vector<int> readings;
    bool watched = false, userAborted = false, restartWanted = false;

    Clock::time_point now{};
    Clock::time_point nextRead = now, silentSince = Clock::time_point::max();
    auto readCycle = [&] {
        const Event e = events.next();
        now += e.delay;
        if (e.kind == 13) {
            userAborted = true;
            cal.Request(kCalStepAbort);
        } else if (e.kind == 14) {
            restartWanted = true;
            cal.Request(kCalStepCalibrate);
        }
        if (e.kind < 12) {
            readings.push_back(e.status);
            cal.OnReading(Reading(e.status));
        } else {
            readings.push_back(caloracle::kLostReading);
            cal.OnReadFailed();
        }
        nextRead = now + 1s;
        if (events.exhausted() && silentSince == Clock::time_point::max())
            silentSince = now;
    };

    for (int pass = 0; pass < 100000; ++pass) {
        const LoggerCalibration::Next next = cal.AdvanceCalibration(now);
        if (next.action == LoggerCalibration::Action::SendStep) {
            const Event e = events.exhausted() ? Event{0} : events.next();
            const LinkResult r = e.kind == 15 ? LR::Nak : e.kind == 12 ? LR::NoResponse : LR::Success;
            if (r == LR::Success && (next.step == kCalStepSpan || next.step == kCalStepCalibrate)) {
                readings.clear();
                watched = true;
                userAborted = restartWanted = false;
            }
            cal.StepSent(next.step, r, now);
        } else if (next.action == LoggerCalibration::Action::ReadPage) {
            cal.PageRead(true, DefaultPageImage().Sensor);
        } else if (next.action == LoggerCalibration::Action::Report) {
            if (!IsFinalOutcome(next.outcome))
                continue;
            if (!watched || restartWanted)
                break;
            const bool clean = caloracle::CleanPass(readings);
            FUZZ_CHECK(next.outcome != CalOutcome::Passed || clean, "passed only for a clean pass");
            if (!userAborted)
                FUZZ_CHECK(next.outcome != CalOutcome::Failed || !clean, "no failure for a clean pass");
            break;
        } else if (next.action == LoggerCalibration::Action::ReadNow) {
            readCycle();
        } else {
            FUZZ_CHECK(next.until >= now, "a wait never goes back in time");
            if (cal.state() == LoggerCalState::Idle || cal.state() == LoggerCalState::Finished)
                break;
            now = std::max(now, std::min(next.until, nextRead));
            if (now >= nextRead)
                readCycle();
        }
        if (silentSince != Clock::time_point::max())
            FUZZ_CHECK(now - silentSince <= LoggerCalibration::kStartLimit + LoggerCalibration::kRunLimit + 5s,
                       "a silent detector does not hold the watch past its limits");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0 && (data[0] & 1))
        LoggerFlow(data, size);
    else
        DialogFlow(data, size);
    return 0;
}
