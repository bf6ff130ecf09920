/*
 * Keeps the span gas setting of each sensor type in the settings file and runs a calibration as a
 * state machine that does no input or output to the detector itself. After Begin and one of the
 * Start calls, the caller repeats Advance and carries out the action it returns: wait until the
 * given time, poll and report through PollDone, or abort and report through AbortDone. The watch
 * ends when Advance returns Finished. Progress, texts and verdict collect in m_view.
 */
#include "SensorCalibration.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "MessageTable.h"
#include "ProfileFile.h"
#include "Settings.h"

namespace {

const QString kSection = QStringLiteral("SENSORCAL");

QString T(int n) { return MessageText(n); }

// "#0.#": at most one decimal, none when it is zero.
QString OneOptionalDecimal(double v)
{
    // 20.0 gives "20" and 20.9 stays "20.9"; -0.04 rounds to "-0.0", is cut to "-0" and becomes
    // "0".
    QString s = QString::number(v, 'f', 1);
    if (s.endsWith(QLatin1String(".0")))
        s.chop(2);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

}  // namespace

double ApplyO2SpanRule(std::uint8_t sensorCode, double spanGas)
{
    // Both limits are exclusive: 20.9 becomes 18.0, while 19.0 and 23.5 stay as they are.
    if (sensorCode == kO2SensorCode && spanGas > 19.0 && spanGas < 23.5)
        return 18.0;
    return spanGas;
}

std::int16_t SpanGasTenths(double spanGas)
{
    const double tenths = std::nearbyint(spanGas * 10.0);  // the default rounding: halves to even
    const double lo = std::numeric_limits<std::int16_t>::min();
    const double hi = std::numeric_limits<std::int16_t>::max();
    // Clamped before the cast, since a double outside the range of int16 has no defined
    // conversion: 5000.0 gives 32767.
    return std::int16_t(std::clamp(tenths, lo, hi));
}

// The detector's value only seeds a missing entry; once the key exists, the stored value wins.
// Both are in tenths.
std::int16_t LoadSensorCalSpanGas(const QString& typeName, std::int16_t detectorSpanGas)
{
    const QString path = SettingsFilePath();
    ProfileFile file(path);
    file.load();
    if (!file.contains(kSection, typeName))
        WriteProfileInt(path, kSection, typeName, detectorSpanGas);
    return std::int16_t(ReadProfileInt(path, kSection, typeName, detectorSpanGas));
}

bool StoreSensorCalSpanGas(const QString& typeName, std::int16_t tenths)
{
    return WriteProfileInt(SettingsFilePath(), kSection, typeName, tenths);
}

SensorCalWatch::SensorCalWatch(SensorCalSetup setup) : m_setup(std::move(setup))
{
    m_view.gaugeMax = int(std::chrono::duration_cast<std::chrono::seconds>(m_setup.calTime).count());
}

void SensorCalWatch::Begin(Clock::time_point now)
{
    // The gauge's maximum comes from the setup in the constructor, so it has to survive the reset
    // of the view.
    const int gaugeMax = m_view.gaugeMax;
    m_view = SensorCalView{};
    m_view.gaugeMax = gaugeMax;
    SetState(CalState::Watching);
    m_running = true;
    m_bits.Reset();
    m_failed = false;
    m_closeRequested = false;
    m_start = now;
    m_nextPoll = now + m_setup.timings.firstPoll;
}

void SensorCalWatch::StartAccepted()
{
    m_view.calLabel = T(317) + QStringLiteral(" ... ") + T(35);
    // The setting is in tenths: 209 is shown as 20.9.
    m_view.calLabel1 = T(337) + QStringLiteral(" (") + m_setup.name + QStringLiteral(")... ") +
                       OneOptionalDecimal(m_setup.spanGasSetting / 10.0) + QLatin1Char(' ') + m_setup.units;
    m_view.calLabel2 = T(318) + QStringLiteral(" ... ");
    m_view.calTone = m_view.calTone1 = m_view.calTone2 = CalTone::Blue;
    m_view.watching = true;
}

// Clearing m_running makes the next Advance return Finished, with no abort, and later cancel or
// close requests are ignored.
void SensorCalWatch::StartRefused()
{
    m_view.calLabel = T(317) + QStringLiteral(" ... ") + T(36);
    m_view.calTone = CalTone::Red;
    m_view.verdict = CalVerdict::NG;
    m_running = false;
}

void SensorCalWatch::StartUnreached() { m_running = false; }

void SensorCalWatch::StartChecked(const SensorValue& reading)
{
    // Watched as if the step had been accepted, with the progress lines empty.
    m_view.watching = true;
    // A status that already decides the calibration ends the watch here, before the first poll.
    Judge(reading.Status);
}

// Also takes effect during gas removal, where the next Advance then replaces an earlier OK with
// NG.
void SensorCalWatch::RequestCancel()
{
    if (m_running)
        SetState(CalState::Cancel);
}

void SensorCalWatch::RequestClose()
{
    if (m_running)
        SetState(CalState::CloseRequest);
}

double SensorCalWatch::ElapsedSeconds(Clock::time_point now) const
{
    return std::chrono::duration<double>(now - m_start).count();
}

SensorCalWatch::Next SensorCalWatch::Advance(Clock::time_point now)
{
    if (!m_running)
        return {Action::Finished, now};
    const double elapsed = ElapsedSeconds(now);
    m_view.elapsedSeconds = std::min(int(std::lround(elapsed)), m_view.gaugeMax);

    const std::uint8_t s = state();
    if (s < CalState::Ended) {
        const bool overTime = now - m_start > m_setup.calTime;
        // A detector that has shown no progress within its shorter limit is given up before the
        // whole calibration time has passed.
        const bool neverStarted = s == CalState::Watching && !m_bits.progressSeen() &&
                                  now - m_start > m_setup.timings.progressSeenWithin;
        if (overTime || neverStarted)
            SetState(CalState::TimeLimit);
    }

    switch (state()) {
    case CalState::Watching: {
        if (now >= m_nextPoll)
            return {Action::Poll, now};
        // The limits above are tested with ">", so the wait runs one millisecond past them; waking
        // exactly on a limit would not trigger it.
        Clock::time_point until = std::min(m_nextPoll, m_start + m_setup.calTime + std::chrono::milliseconds(1));
        if (!m_bits.progressSeen())
            until = std::min(until, m_start + m_setup.timings.progressSeenWithin + std::chrono::milliseconds(1));
        // The gauge moves once a second.
        const auto nextSecond = m_start + std::chrono::milliseconds(std::int64_t(std::floor(elapsed) + 1) * 1000);
        // At 3.4 s elapsed the next gauge step is at 4 s. The result is never earlier than now.
        return {Action::Wait, std::max(now, std::min(until, nextSecond))};
    }
    case CalState::Ended:
        m_view.verdict = m_failed ? CalVerdict::NG : CalVerdict::OK;
        m_view.calLabel1 = T(339) + QStringLiteral(" (") + m_setup.name + QStringLiteral(")... ");
        m_gasDeadline = now + m_setup.timings.gasWait;
        SetState(CalState::GasRemoval);
        // Falls through so that the same call already decides whether to poll or wait for the gas
        // to clear. A failed calibration goes through this phase too.
        [[fallthrough]];
    case CalState::GasRemoval:
        // Running out of time here just ends the watch; the verdict stays.
        if (now > m_gasDeadline) {
            m_running = false;
            return {Action::Finished, now};
        }
        if (now >= m_nextPoll)
            return {Action::Poll, now};
        return {Action::Wait, std::min(m_nextPoll, m_gasDeadline + std::chrono::milliseconds(1))};
    case CalState::CloseRequest:
        // Unlike a cancel, a close leaves the texts and verdict untouched.
        m_closeRequested = true;
        return {Action::Abort, now};
    case CalState::Cancel:
        m_view.calLabel2 = T(24) + QStringLiteral(" ... ") + T(483);
        m_view.calTone2 = CalTone::Red;
        m_view.verdict = CalVerdict::NG;
        return {Action::Abort, now};
    default:
        m_view.calLabel2 = T(24) + QStringLiteral(" ... ") + T(46);
        m_view.calTone2 = CalTone::Red;
        m_view.verdict = CalVerdict::NG;
        // The state does not change here, so Advance keeps asking for the abort until AbortDone is
        // called.
        return {Action::Abort, now};
    }
}

// Records the outcome only; the next Advance sets the verdict and starts gas removal.
void SensorCalWatch::Ended(bool failed, int resultText)
{
    m_failed = failed;
    m_view.calLabel2 = T(24) + QStringLiteral(" ... ") + T(resultText);
    m_view.calTone2 = failed ? CalTone::Red : CalTone::Blue;
    SetState(CalState::Ended);
}

void SensorCalWatch::PollDone(Clock::time_point now, bool readOk, const SensorValue& reading)
{
    const SensorCalTimings& t = m_setup.timings;
    if (state() == CalState::GasRemoval) {
        // The gas counts as removed once the reading is below the span gas: with a setting of 209,
        // 20.8 ends the watch and 20.9 does not.
        if (readOk && reading.Value < m_setup.spanGasSetting / 10.0) {
            m_view.calLabel1 = T(339) + QStringLiteral(" (") + m_setup.name + QStringLiteral(")... ") + T(35);
            m_running = false;
        }
        m_nextPoll = now + (readOk ? t.gasPollAfterRead : t.pollAfterFailure);
        return;
    }
    // A cancel, close or time limit that came during the poll stands, and the late reading is
    // dropped.
    if (state() != CalState::Watching)
        return;
    if (!readOk) {
        m_bits.Lost();
        m_nextPoll = now + t.pollAfterFailure;
        return;
    }
    // Set before judging, so that gas removal starts with a valid poll time if this reading ends
    // the calibration.
    m_nextPoll = now + t.pollAfterRead;
    Judge(reading.Status);
}

void SensorCalWatch::Judge(std::uint8_t status)
{
    switch (m_bits.Reading(status)) {
    case CalibrationBits::Verdict::Running:
        break;
    case CalibrationBits::Verdict::Failed:
        Ended(true, 36);
        break;
    case CalibrationBits::Verdict::Passed:
        Ended(false, 35);
        break;
    }
}

void SensorCalWatch::AbortDone() { m_running = false; }
