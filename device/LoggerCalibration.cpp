/*
 * Runs a detector calibration as a state machine that does no link work itself. The caller asks
 * AdvanceCalibration what to do next, carries it out, and hands the result back through StepSent,
 * PageRead, OnReading or OnReadFailed. An accepted span or full step moves the state from Accepted
 * through AwaitingProgress and Calibrating to Finished, driven by the status bits collected in
 * m_bits and by two time limits. Steps, page reads and reports wait in the "wanted" members until
 * Pending hands them out one at a time. What is to be displayed is gathered in m_view.
 */
#include "LoggerCalibration.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "GasLog.h"
#include "MessageTable.h"

namespace {

const QString kSep = QStringLiteral(" ... ");

// A limit has passed once the time is beyond it; the first moment after it.
constexpr auto kJustAfter = std::chrono::milliseconds(1);

int StepNameText(std::uint8_t code)
{
    switch (code) {
    case kCalStepZero: return 317;
    case kCalStepSpan: return 318;
    case kCalStepCalibrate: return 319;
    default: return 320;
    }
}

}  // namespace

bool IsFinalOutcome(CalOutcome outcome)
{
    // NotDone counts as final too: a step that was refused or did not arrive has nothing more to
    // wait for.
    return outcome != CalOutcome::None && outcome != CalOutcome::Started;
}

QString CalOutcomeWord(CalOutcome outcome)
{
    switch (outcome) {
    case CalOutcome::None: break;
    case CalOutcome::Started: return QStringLiteral("started");
    case CalOutcome::Passed: return QStringLiteral("passed");
    case CalOutcome::Aborted: return QStringLiteral("aborted");
    case CalOutcome::Failed: return QStringLiteral("failed");
    case CalOutcome::TimedOut: return QStringLiteral("timed-out");
    case CalOutcome::NotDone: return QStringLiteral("not-done");
    }
    return QStringLiteral("none");
}

QString CalStepWord(std::uint8_t step)
{
    switch (step) {
    case kCalStepZero: return QStringLiteral("zero");
    case kCalStepSpan: return QStringLiteral("span");
    case kCalStepCalibrate: return QStringLiteral("full");
    default: return {};
    }
}

LoggerCalibration::LoggerCalibration(std::function<QString(int)> text) : m_text(std::move(text))
{
    // Calling an empty std::function would throw, so MessageText stands in. It is asked at each
    // use, so later labels follow a change of language.
    if (!m_text)
        m_text = [](int n) { return MessageText(n); };
}

void LoggerCalibration::Reset(const SensorPage& page)
{
    // The text source is saved first, because the assignment below replaces the whole object,
    // including queued steps and a noted time-out.
    const auto text = std::move(m_text);
    *this = LoggerCalibration(text);
    ShowValues(page);
}

void LoggerCalibration::ShowValues(const SensorPage& page)
{
    m_view.spanGas = FormatScaled(page.SpanGas, 1);
    m_view.zeroCount = QString::number(page.ZeroCount);
    m_view.spanCount = QString::number(page.SpanCount);
}

// There is one slot, and 0 means empty: a new request replaces one that has not been handed out
// yet.
void LoggerCalibration::Request(std::uint8_t step) { m_stepWanted = step; }

// Hands out one queued item per call and clears it, so that it is not given twice. The order
// matters: a step goes before anything else, and a page read goes before the report, so that the
// report follows the refreshed counts.
bool LoggerCalibration::Pending(Next& next)
{
    if (m_stepWanted != 0) {
        next = Next{Action::SendStep};
        next.step = std::exchange(m_stepWanted, std::uint8_t(0));
        next.reach = true;
        return true;
    }
    if (m_pageWanted != PageWanted::None) {
        // Remembered so that PageRead knows which values the answer is for.
        m_pageAsked = std::exchange(m_pageWanted, PageWanted::None);
        next = Next{Action::ReadPage};
        // Right after an accepted zero step the detector is awake.
        next.reach = m_pageAsked == PageWanted::Values;
        return true;
    }
    if (m_reportWanted) {
        m_reportWanted = false;
        next = Next{Action::Report};
        // Read when the report is handed out, so an outcome replaced in the meantime is reported
        // in its last form.
        next.outcome = m_view.outcome;
        return true;
    }
    return false;
}

LoggerCalibration::Next LoggerCalibration::AdvanceCalibration(TimePoint now)
{
    Next next;
    if (Pending(next))
        return next;

    switch (m_state) {
    case LoggerCalState::Idle:
        break;
    case LoggerCalState::Accepted:
        // One immediate reading is requested; the next call then starts to check for progress.
        m_state = LoggerCalState::AwaitingProgress;
        next.action = Action::ReadNow;
        break;
    case LoggerCalState::AwaitingProgress:
        if (m_bits.progressSeen()) {
            m_view.label = m_text(318) + QStringLiteral("....");
            m_view.reason = QStringLiteral("calibrating");
            // The clock restarts here, so the run limit counts from the progress first noticed and
            // not from the accepted step. The recursion goes one level deep, as the state is
            // already Calibrating.
            m_start = now;
            m_state = LoggerCalState::Calibrating;
            return AdvanceCalibration(now);
        }
        // The test is strict, so a call exactly at the limit does not time out yet. The wake-up
        // time is set 1 ms later, where the test does succeed.
        if (now - m_start > kStartLimit)
            TimeOut(320, QStringLiteral("the detector did not start the calibration within %1 s").arg(kStartLimit.count()));
        else
            next.until = m_start + kStartLimit + kJustAfter;
        break;
    case LoggerCalState::Calibrating: {
        const double elapsed = std::chrono::duration<double>(now - m_start).count();
        // The gauge stops at gaugeMax while the seconds in the progress text go on counting.
        m_view.gauge = int(std::lround(std::min(elapsed, double(m_view.gaugeMax))));
        m_view.progress = QStringLiteral("(%1)").arg(std::lround(elapsed));
        // The verdict is tested before the limit, so a result that is already in wins over a
        // time-out noticed in the same call.
        if (m_bits.verdict() != CalibrationBits::Verdict::Running)
            FinishByBits();
        else if (now - m_start > kRunLimit)
            TimeOut(321, QStringLiteral("the calibration did not end within %1 s").arg(kRunLimit.count()));
        else
            next.until = m_start + kRunLimit + kJustAfter;
        break;
    }
    case LoggerCalState::Finished:
        // Reached only when nothing is queued, so the buttons stay disabled until the final page
        // read and report have been handed out.
        m_view.stepButtonsEnabled = true;
        break;
    }
    // The link work or report this step asked for comes first.
    Pending(next);
    return next;
}

void LoggerCalibration::TimeOut(int nameText, const QString& reason)
{
    // Only queues the abort; the state changes when StepSent gets its result. The text number must
    // be nonzero, since StepSent takes a nonzero m_timeOutText as the sign of a time-out.
    m_stepWanted = kCalStepAbort;
    m_timeOutText = nameText;
    m_timeOutReason = reason;
}

void LoggerCalibration::Finish(CalOutcome outcome, const QString& label, CalibrationView::Tone tone,
                               const QString& reason)
{
    m_view.label = label;
    m_view.tone = tone;
    m_view.outcome = outcome;
    m_view.reason = reason;
    m_state = LoggerCalState::Finished;
    m_reportWanted = true;
}

void LoggerCalibration::FinishByBits()
{
    // Call only once the verdict is no longer Running, because anything but Passed is treated as a
    // failure here.
    if (m_bits.verdict() == CalibrationBits::Verdict::Passed) {
        Finish(CalOutcome::Passed, m_text(24) + kSep + m_text(35), CalibrationView::Tone::Good,
               QStringLiteral("the detector reported the calibration as passed"));
        // The displayed span gas and counts are read again after a pass.
        m_pageWanted = PageWanted::Values;
    } else {
        Finish(CalOutcome::Failed, m_text(24) + kSep + m_text(36), CalibrationView::Tone::Bad,
               m_bits.failBitSeen()
                   ? QStringLiteral("the detector reported the calibration as failed")
                   : QStringLiteral("the detector stopped answering while it calibrated; the outcome is unknown"));
    }
    m_view.gauge = 100;
}

void LoggerCalibration::StepSent(std::uint8_t step, LinkResult r, TimePoint now)
{
    const QString name = m_text(StepNameText(step));
    m_view.label.clear();

    // m_state is left alone on failure, so a calibration under way is still watched after, say, a
    // refused abort.
    if (r != LR::Success) {
        int outcomeText = 467;
        if (r == LR::Nak)
            outcomeText = 45;
        else if (r == LR::Error)
            outcomeText = step == kCalStepCalibrate ? 331 : 36;
        m_view.label = name + kSep + m_text(outcomeText);
        m_view.tone = CalibrationView::Tone::Bad;
        m_view.outcome = CalOutcome::NotDone;
        m_view.reason = r == LR::Nak ? QStringLiteral("the detector refused the step")
                                     : QStringLiteral("the step did not reach the detector (%1)").arg(LinkResultMeaning(r));
        m_reportWanted = true;
    } else if (step == kCalStepSpan || step == kCalStepCalibrate) {
        m_view.tone = CalibrationView::Tone::Good;
        m_view.stepButtonsEnabled = false;
        m_view.gauge = 0;
        m_view.progress = QStringLiteral("(0)");
        m_view.label = name + kSep + m_text(44);
        m_view.outcome = CalOutcome::Started;
        m_view.reason = QStringLiteral("waiting for the detector to start");
        m_state = LoggerCalState::Accepted;
        m_start = now;
        // Bits collected during an earlier calibration would otherwise count as progress or a
        // verdict for this one.
        m_bits.Reset();
    } else {
        m_view.tone = CalibrationView::Tone::Good;
        // An accepted zero or abort ends any watch. From Idle there is nothing to end, and the
        // state stays Idle.
        if (m_state != LoggerCalState::Idle)
            m_state = LoggerCalState::Finished;
        m_view.label = name + kSep + m_text(35);
        m_view.outcome = step == kCalStepZero ? CalOutcome::Passed : CalOutcome::Aborted;
        m_view.reason = step == kCalStepZero ? QStringLiteral("the detector accepted the zero calibration")
                                             : QStringLiteral("the detector accepted the abort");
        if (step == kCalStepZero)
            m_pageWanted = PageWanted::ZeroCount;
        m_reportWanted = true;
    }

    // The abort of a time limit: whatever it came to, the time-out is the outcome.
    if (step == kCalStepAbort && m_timeOutText != 0) {
        // Runs last to overwrite the outcome set above, whether the abort was accepted or not.
        // Both requests share one report flag, so a single report goes out, with TimedOut.
        Finish(CalOutcome::TimedOut, m_text(m_timeOutText) + kSep + m_text(46), CalibrationView::Tone::Bad,
               m_timeOutReason);
        // Cleared so that a later abort by request is not reported as a time-out.
        m_timeOutText = 0;
    }
}

void LoggerCalibration::PageRead(bool ok, const SensorPage& page)
{
    // Cleared even when the read failed, so one answer serves one request; the values shown before
    // then stay.
    const PageWanted asked = std::exchange(m_pageAsked, PageWanted::None);
    if (!ok)
        return;
    if (asked == PageWanted::ZeroCount)
        m_view.zeroCount = QString::number(page.ZeroCount);
    else if (asked == PageWanted::Values)
        ShowValues(page);
}

// Outside these three states OnReading and OnReadFailed are ignored, so ordinary readings do not
// reach m_bits.
bool LoggerCalibration::Watching() const
{
    return m_state == LoggerCalState::Accepted || m_state == LoggerCalState::AwaitingProgress ||
           m_state == LoggerCalState::Calibrating;
}

void LoggerCalibration::OnReading(const SensorValue& sensor)
{
    if (Watching())
        m_bits.Reading(sensor.Status);
}

void LoggerCalibration::OnReadFailed()
{
    // A failed reading is recorded, not ignored: FinishByBits has a separate reason for a detector
    // that stopped answering without a fail bit.
    if (Watching())
        m_bits.Lost();
}
