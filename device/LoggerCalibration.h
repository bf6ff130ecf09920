#pragma once
// The gas reading logger's calibration: the four steps and the watch of a
// span or full calibration through the live readings, as a state machine that
// knows nothing of the link, of widgets or of a clock. The acquisition loop
// asks AdvanceCalibration what to do next, does the link work it names (a
// step, a page read, a reading now) and hands back the results and the times;
// the machine keeps the calibration area's texts as plain values.
#include <chrono>
#include <cstdint>
#include <functional>

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include "CalibrationBits.h"
#include "CommandCodes.h"
#include "GlobalUtils.h"
#include "LinkResult.h"

// Calibration step codes of RunCalibrationStep.
constexpr std::uint8_t kCalStepZero = Cmd::CalibrateZero;
constexpr std::uint8_t kCalStepSpan = Cmd::CalibrateSpan;
constexpr std::uint8_t kCalStepCalibrate = Cmd::CalibrateFull;
constexpr std::uint8_t kCalStepAbort = Cmd::CalibrateAbort;

// What a calibration came to.
enum class CalOutcome {
    None,        // nothing started in this run
    Started,     // a span or full step was accepted and is being watched
    Passed,      // a zero step accepted, or the progress bit cleared with the fail bit clear
    Aborted,     // the abort step was accepted
    Failed,      // the end showed the fail bit, or may have come unseen
    TimedOut,    // the progress bit came too late or stayed too long
    NotDone,     // the step did not reach the detector or was refused
};
bool IsFinalOutcome(CalOutcome outcome);
// "passed", "aborted", "failed", "timed-out", "not-done" ("none", "started").
QString CalOutcomeWord(CalOutcome outcome);
// "zero", "span" or "full" for a step code; empty for another.
QString CalStepWord(std::uint8_t step);

// The calibration area of the logger, as plain values.
struct CalibrationView {
    enum class Tone { Plain, Good, Bad };
    QString label;
    Tone tone = Tone::Plain;
    int gauge = 0;
    int gaugeMax = 200;
    QString progress = QStringLiteral("(0)");
    bool stepButtonsEnabled = true;  // CalBtn, ZeroBtn, SpanBtn while a run is active
    QString spanGas, zeroCount, spanCount;
    CalOutcome outcome = CalOutcome::None;
    QString reason;  // a short English sentence on how the outcome was reached
};

// The states of the watch.
enum class LoggerCalState : std::uint8_t {
    Idle = 0,              // no calibration being watched
    Accepted = 1,          // a span or full step was accepted: a reading is to be taken at once
    AwaitingProgress = 2,  // waiting for the progress bit
    Calibrating = 3,       // the progress bit was seen
    Finished = 4,          // completed, failed, timed out or aborted
};

// The steps and the watch, one call at a time. A span or full calibration is
// decided by the rule of CalibrationBits over the readings taken after the
// step was accepted; the progress bit must be seen within kStartLimit of the
// acceptance and clear within kRunLimit of being seen, else the abort step
// goes out and the calibration has timed out.
class LoggerCalibration {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    static constexpr std::chrono::seconds kStartLimit{10};
    static constexpr std::chrono::seconds kRunLimit{200};

    enum class Action {
        Wait,      // nothing to do before `until` unless a reading comes (TimePoint::max(): only readings)
        ReadNow,   // take a reading cycle in this pass
        SendStep,  // reach the detector (ping, else the wake-up) and send `step`; then StepSent
        ReadPage,  // read the sensor page (after reaching the detector when `reach`); then PageRead
        Report,    // an outcome was reached: `outcome`, told once
    };
    struct Next {
        Action action = Action::Wait;
        TimePoint until = TimePoint::max();
        std::uint8_t step = 0;
        bool reach = false;
        CalOutcome outcome = CalOutcome::None;
    };

    explicit LoggerCalibration(std::function<QString(int)> text = {});

    // Idle, with the values of the sensor page read at the start of a run.
    void Reset(const SensorPage& page);
    LoggerCalState state() const { return m_state; }
    const CalibrationView& view() const { return m_view; }

    // A button's step: it goes out at the next AdvanceCalibration (a later
    // request not yet sent replaces an earlier one).
    void Request(std::uint8_t step);

    // What to do next. Call again after the link work it names; a pass of the
    // loop ends at ReadNow or Wait.
    Next AdvanceCalibration(TimePoint now);

    // The result of the step AdvanceCalibration asked for, at the time it came.
    void StepSent(std::uint8_t step, LinkResult result, TimePoint now);
    // The sensor page AdvanceCalibration asked for (page only counts when ok).
    void PageRead(bool ok, const SensorPage& page);

    // The outcome of each read cycle of the loop.
    void OnReading(const SensorValue& sensor);
    void OnReadFailed();

private:
    enum class PageWanted { None, ZeroCount, Values };

    void ShowValues(const SensorPage& page);
    void Finish(CalOutcome outcome, const QString& label, CalibrationView::Tone tone, const QString& reason);
    void FinishByBits();
    // Abort for a time limit: the abort step, then the time-out text.
    void TimeOut(int nameText, const QString& reason);
    bool Watching() const;
    // The link work or report waiting, if any.
    bool Pending(Next& next);

    std::function<QString(int)> m_text;
    CalibrationView m_view;
    LoggerCalState m_state = LoggerCalState::Idle;
    TimePoint m_start{};
    CalibrationBits m_bits;  // readings since the span or full step was accepted
    std::uint8_t m_stepWanted = 0;
    PageWanted m_pageWanted = PageWanted::None;
    PageWanted m_pageAsked = PageWanted::None;
    bool m_reportWanted = false;
    // A time limit passed: shown once the abort step was sent.
    int m_timeOutText = 0;
    QString m_timeOutReason;
};

Q_DECLARE_METATYPE(CalibrationView)

// A calibration step of the run (zero, span or full) that came to its
// outcome, with the sensor page read right after it: what its record needs.
struct LoggerCalibrationEnded {
    std::uint8_t step = 0;
    QDateTime started;  // UTC, when the step went out
    QDateTime ended;    // UTC
    CalOutcome outcome = CalOutcome::None;
    QString label;   // the calibration area's text of the outcome
    QString reason;  // how it was reached
    bool afterRead = false;
    SensorPage after{};  // valid when afterRead
};
Q_DECLARE_METATYPE(LoggerCalibrationEnded)
