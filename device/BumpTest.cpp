/*
 * Runs a bump test as a state machine that is fed readings and the time from outside: gas is
 * applied until the sensor reaches its low alarm level and the detector reports the alarm, then
 * removed until the reading leaves that level. Begin starts a run, OnReading moves it forward, and
 * Advance enforces the time limits and returns when it next needs to be called. Finish is the one
 * way into Done, whether by success, timeout, cancelling or a lost link. All of them work on
 * m_view, which holds both the display and the result.
 */
#include "BumpTest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "GasLog.h"
#include "MessageTable.h"
#include "SensorCalibration.h"

namespace {

// Texts of the bump test.
constexpr int kTextBumpTest = 545;
constexpr int kTextApply = 546;
constexpr int kTextRemove = 547;
constexpr int kTextNoResponse = 548;
constexpr int kTextNoAlarm = 549;
constexpr int kTextNotCleared = 550;
constexpr int kTextNotDone = 551;
constexpr int kTextTimeToAlarm = 552;
constexpr int kTextSuccess = 35;
constexpr int kTextFailure = 36;
constexpr int kTextSeconds = 9;
constexpr int kTextCancelled = 483;
constexpr int kTextStoppedAnswering = 465;

// A reading in thousandths of the unit, to compare readings of any number of
// decimals with each other and with a level in tenths. Over range is beyond
// every reading.
std::int64_t Thousandths(const SensorValue& v)
{
    // As the largest value, over range counts as reached for a rising alarm and as not reached for
    // a falling one.
    if (v.Value == kSensorOverRange)
        return std::numeric_limits<std::int64_t>::max();
    const int decimals = ChannelDecimals(v.Status);
    // With a divisor of 10, a Value of 195 becomes 19500. The division is exact only for divisors
    // of 1000, so for at most three decimals.
    return std::int64_t(v.Value) * (1000 / ChannelDivisor(decimals));
}

double Seconds(BumpTest::TimePoint from, BumpTest::TimePoint to)
{
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

BumpTestSetup MakeBumpTestSetup(const SensorPage& page, const BumpTestSettings& settings)
{
    BumpTestSetup setup;
    setup.lowAlarm = page.LowAlarm;
    const int type = FindSensorType(page.SensorCode);
    // An unknown sensor code leaves the unit unset, and WithUnit then shows bare numbers.
    if (type >= 0)
        setup.unit = SensorTypes[std::size_t(type)].Units;
    // Oxygen is tested by lowering it, so its alarm lies below the normal reading and the
    // comparisons turn round.
    setup.falling = page.SensorCode == kO2SensorCode;
    setup.applyLimit = std::chrono::seconds(settings.limitSeconds);
    setup.clearLimit = std::chrono::seconds(settings.clearLimitSeconds);
    return setup;
}

double BumpTestResult::peak() const
{
    // Has a meaning only once peakValid is set; the over-range code is divided like any other
    // number.
    return double(peakRaw) / ChannelDivisor(peakDecimals);
}

BumpTest::BumpTest(const BumpTestSetup& setup, std::function<QString(int)> text)
    : m_setup(setup), m_text(std::move(text))
{
    // Calling an empty std::function would throw, so the message table stands in.
    if (!m_text)
        m_text = [](int n) { return MessageText(n); };
}

bool BumpTest::Reaches(const SensorValue& sensor) const
{
    const std::int64_t reading = Thousandths(sensor);
    // Tenths times 100 are thousandths: a lowAlarm of 195 gives 19500. A reading equal to the
    // level counts as reached in both directions.
    const std::int64_t level = std::int64_t(m_setup.lowAlarm) * 100;
    return m_setup.falling ? reading <= level : reading >= level;
}

QString BumpTest::WithUnit(const QString& value) const
{
    return m_setup.unit.isEmpty() ? value : value + QLatin1Char(' ') + m_setup.unit;
}

void BumpTest::EnterPhase(BumpPhase phase, TimePoint now)
{
    m_view.phase = phase;
    // Each phase has its own clock, so Remove gets its full limit however long Apply took. m_start
    // stays, for the total time.
    m_phaseStart = now;
    m_view.elapsed = 0;
    m_view.tone = BumpTestView::Tone::Plain;
    if (phase == BumpPhase::Apply) {
        m_view.instruction = m_text(kTextApply);
        m_view.limit = int(m_setup.applyLimit.count());
    } else {
        m_view.instruction = m_text(kTextRemove);
        m_view.limit = int(m_setup.clearLimit.count());
    }
}

void BumpTest::Begin(TimePoint now)
{
    // Also clears the result, and with it peakValid, so the first reading replaces the m_peak of
    // an earlier run.
    m_view = BumpTestView{};
    m_readingLost = false;
    m_start = now;
    EnterPhase(BumpPhase::Apply, now);
}

void BumpTest::UpdateElapsed(TimePoint now)
{
    const double s = std::max(0.0, Seconds(m_phaseStart, now));
    // Whole seconds, rounded down and held at the limit: with a limit of 30, 12.9 shows as 12 and
    // 31.2 as 30.
    m_view.elapsed = std::min(int(std::floor(s)), m_view.limit);
}

void BumpTest::OnReading(const SensorValue& sensor, TimePoint now)
{
    // A reading that arrives after the end must not alter the finished result.
    if (m_view.phase != BumpPhase::Apply && m_view.phase != BumpPhase::Remove)
        return;
    // A good reading makes up for earlier failures; only a failure with none after it counts as a
    // lost link at the limit.
    m_readingLost = false;
    BumpTestResult& r = m_view.result;
    const std::int64_t reading = Thousandths(sensor);
    // The peak is the furthest reading towards the alarm, so the lowest one when the alarm is
    // falling.
    if (!r.peakValid || (m_setup.falling ? reading < m_peak : reading > m_peak)) {
        r.peakValid = true;
        m_peak = reading;
        r.peakRaw = sensor.Value;
        r.peakDecimals = ChannelDecimals(sensor.Status);
    }
    const auto text = [this](std::int16_t raw, int decimals) {
        return raw == kSensorOverRange ? QStringLiteral("OL") : WithUnit(FormatScaled(raw, decimals));
    };
    m_view.value = text(sensor.Value, ChannelDecimals(sensor.Status));
    m_view.peak = text(r.peakRaw, r.peakDecimals);
    m_view.alarm = (sensor.Alarms & kAlarmLow) != 0;
    UpdateElapsed(now);

    if (m_view.phase == BumpPhase::Apply) {
        if (now - m_phaseStart > m_setup.applyLimit)
            return;  // too late: Advance ends the test
        // Both conditions are remembered and need not meet in one reading: the level may be
        // reached first and the alarm bit follow later, even if the reading has dropped back by
        // then.
        r.levelReached = r.levelReached || Reaches(sensor);
        r.alarmSeen = r.alarmSeen || m_view.alarm;
        if (r.levelReached && r.alarmSeen) {
            // Taken before EnterPhase, which restarts m_phaseStart.
            r.secondsToAlarm = Seconds(m_phaseStart, now);
            EnterPhase(BumpPhase::Remove, now);
        }
    } else if (now - m_phaseStart <= m_setup.clearLimit && !Reaches(sensor)) {
        // Passing needs a later reading than the one that ended Apply, and it must be past the
        // level, not on it. The alarm bit plays no part here.
        Finish(BumpVerdict::Passed, BumpFailure::None, now);
    }
}

void BumpTest::OnReadFailed()
{
    m_readingLost = true;
}

BumpTest::TimePoint BumpTest::Advance(TimePoint now)
{
    // The first moment beyond a limit.
    constexpr auto kJustAfter = std::chrono::milliseconds(1);
    switch (m_view.phase) {
    case BumpPhase::Apply:
        // A reading exactly at the limit still counts, so the test ends only beyond it. That is
        // why the returned time lies a millisecond later: for a limit of 30 s, waking at 30.000
        // would end nothing, while 30.001 does.
        if (now - m_phaseStart > m_setup.applyLimit) {
            // Without readings nothing can be said about the sensor, so the test is not done
            // instead of failed.
            if (m_readingLost)
                Finish(BumpVerdict::NotDone, BumpFailure::LinkLost, now);
            else
                Finish(BumpVerdict::Failed,
                       m_view.result.levelReached ? BumpFailure::NoAlarm : BumpFailure::NoResponse, now);
            return TimePoint::max();
        }
        UpdateElapsed(now);
        return m_phaseStart + m_setup.applyLimit + kJustAfter;
    case BumpPhase::Remove:
        if (now - m_phaseStart > m_setup.clearLimit) {
            if (m_readingLost)
                Finish(BumpVerdict::NotDone, BumpFailure::LinkLost, now);
            else
                Finish(BumpVerdict::Failed, BumpFailure::NotCleared, now);
            return TimePoint::max();
        }
        UpdateElapsed(now);
        return m_phaseStart + m_setup.clearLimit + kJustAfter;
    case BumpPhase::Idle:
    case BumpPhase::Done:
        break;
    }
    // No limit is running, so no wake-up is needed.
    return TimePoint::max();
}

void BumpTest::Cancel(TimePoint now)
{
    if (m_view.phase == BumpPhase::Apply || m_view.phase == BumpPhase::Remove)
        Finish(BumpVerdict::NotDone, BumpFailure::Cancelled, now);
}

void BumpTest::LinkLost(TimePoint now)
{
    if (m_view.phase == BumpPhase::Apply || m_view.phase == BumpPhase::Remove)
        Finish(BumpVerdict::NotDone, BumpFailure::LinkLost, now);
}

void BumpTest::Finish(BumpVerdict verdict, BumpFailure failure, TimePoint now)
{
    UpdateElapsed(now);
    m_view.phase = BumpPhase::Done;
    BumpTestResult& r = m_view.result;
    r.verdict = verdict;
    r.failure = failure;
    r.seconds = Seconds(m_start, now);
    // The texts are built from the result, so verdict and failure are set before this.
    m_view.instruction = BumpVerdictText(r, m_text);
    m_view.detail = BumpDetailText(r, m_text);
    m_view.tone = verdict == BumpVerdict::Passed ? BumpTestView::Tone::Good : BumpTestView::Tone::Bad;
}

QString BumpVerdictText(const BumpTestResult& result, const std::function<QString(int)>& text)
{
    // "Bump Test ... OK", as the calibration's outcomes read.
    int word = 0;
    switch (result.verdict) {
    case BumpVerdict::Passed: word = kTextSuccess; break;
    case BumpVerdict::Failed: word = kTextFailure; break;
    case BumpVerdict::NotDone: word = kTextNotDone; break;
    case BumpVerdict::None: return {};
    }
    return text(kTextBumpTest) + QStringLiteral(" ... ") + text(word);
}

QString BumpDetailText(const BumpTestResult& result, const std::function<QString(int)>& text)
{
    switch (result.failure) {
    case BumpFailure::NoResponse: return text(kTextNoResponse);
    case BumpFailure::NoAlarm: return text(kTextNoAlarm);
    case BumpFailure::NotCleared: return text(kTextNotCleared);
    case BumpFailure::Cancelled: return text(kTextCancelled);
    case BumpFailure::LinkLost: return text(kTextStoppedAnswering);
    case BumpFailure::None: break;
    }
    // A failure's reason goes before the time, so a test that did not clear shows no seconds
    // although it has them. The time is rounded here, 12.5 to 13, while the running display rounds
    // down.
    if (result.secondsToAlarm >= 0)
        return text(kTextTimeToAlarm) + QStringLiteral(": ") + QString::number(std::lround(result.secondsToAlarm)) +
               QLatin1Char(' ') + text(kTextSeconds);
    return {};
}

QString BumpVerdictWord(BumpVerdict verdict)
{
    switch (verdict) {
    case BumpVerdict::Passed: return QStringLiteral("passed");
    case BumpVerdict::Failed: return QStringLiteral("failed");
    case BumpVerdict::NotDone: return QStringLiteral("not-done");
    case BumpVerdict::None: break;
    }
    return QStringLiteral("none");
}

QString BumpFailureWord(BumpFailure failure)
{
    switch (failure) {
    case BumpFailure::None: break;
    case BumpFailure::NoResponse: return QStringLiteral("no-response");
    case BumpFailure::NoAlarm: return QStringLiteral("no-alarm");
    case BumpFailure::NotCleared: return QStringLiteral("not-cleared");
    case BumpFailure::Cancelled: return QStringLiteral("cancelled");
    case BumpFailure::LinkLost: return QStringLiteral("link-lost");
    }
    // No failure gives an empty string, whereas BumpVerdictWord writes "none".
    return {};
}
