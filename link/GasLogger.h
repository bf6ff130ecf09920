#pragma once
// The gas reading logger's run on the link's thread: the start reads, the
// acquisition loop with its wake-up retries and fatal results, and the
// calibration steps and watch of the logger. Nothing here touches a widget:
// readings and the calibration area's state go out as samples of the
// operation context, Stop is its cancel, and the calibration buttons are
// requests posted to LoggerControl with the context woken.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include "CalibrationBits.h"
#include "CommandCodes.h"
#include "GasLog.h"
#include "OperationContext.h"
#include "SGDComms.h"

// Calibration step codes of RunCalibrationStep.
constexpr std::uint8_t kCalStepZero = Cmd::CalibrateZero;
constexpr std::uint8_t kCalStepSpan = Cmd::CalibrateSpan;
constexpr std::uint8_t kCalStepCalibrate = Cmd::CalibrateFull;
constexpr std::uint8_t kCalStepAbort = Cmd::CalibrateAbort;

// Calibration requests of the four buttons.
enum CalRequestCode : std::uint8_t { CalRequestNone = 0, CalRequestFull = 1, CalRequestZero = 2, CalRequestSpan = 3, CalRequestAbort = 4 };
std::uint8_t CalStepForRequest(std::uint8_t request);  // 0 for none or an unknown code

// The time the loop runs on. The system clock waits in the system until the
// deadline (or the context's cancel or wake); speed > 1 runs the logger's
// seconds faster than the wall's, for demonstrations. The virtual clock jumps
// to each deadline at once: the logger's time then passes only in its waits.
class LoggerClock {
public:
    using Clock = OperationContext::Clock;
    using TimePoint = Clock::time_point;
    virtual ~LoggerClock() = default;
    virtual TimePoint Now() = 0;
    virtual QDateTime LocalNow() = 0;
    virtual void WaitUntil(OperationContext& ctx, TimePoint deadline) = 0;
};

class SystemLoggerClock : public LoggerClock {
public:
    explicit SystemLoggerClock(double speed = 1.0);
    TimePoint Now() override;
    QDateTime LocalNow() override;
    void WaitUntil(OperationContext& ctx, TimePoint deadline) override;

private:
    double m_speed;
    TimePoint m_origin;
    QDateTime m_localOrigin;
};

class VirtualLoggerClock : public LoggerClock {
public:
    VirtualLoggerClock();
    TimePoint Now() override { return m_now; }
    QDateTime LocalNow() override;
    void WaitUntil(OperationContext& ctx, TimePoint deadline) override;

private:
    TimePoint m_origin;
    TimePoint m_now;
    QDateTime m_localOrigin;
};

// What the window sets during a run; the loop reads it on every pass.
struct LoggerControl {
    std::atomic<bool> readBattery{true};
    std::atomic<bool> readTemperature{true};
    std::atomic<std::uint8_t> calRequest{CalRequestNone};

    // Stores the request (a later one replaces one not yet taken) and wakes
    // the loop so that it acts at once.
    void RequestCalibration(OperationContext& ctx, std::uint8_t request);
};

// What a calibration came to.
enum class CalOutcome {
    None,        // nothing started in this run
    Started,     // a span or full step was accepted and is being watched
    Passed,      // a zero step accepted, or the progress bit cleared with the fail bit clear
    Aborted,     // the abort step was accepted
    Failed,      // a reading showed the fail bit, or the end may have come unseen
    TimedOut,    // the progress bit came too late or stayed too long
    NotDone,     // the step did not reach the detector or was refused
};
bool IsFinalOutcome(CalOutcome outcome);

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

// The calibration steps and the watch of a span or full calibration, one
// pass of the loop at a time. The readings taken after the step was accepted
// decide by the rule of CalibrationBits: passed only when the progress bit
// was seen set and then clear with the fail bit clear, no reading showed the
// fail bit, and no read cycle failed since the progress bit was last seen;
// anything else ends failed or timed out.
class LoggerCalibration {
public:
    using TimePoint = LoggerClock::TimePoint;
    static constexpr int kStartLimitSeconds = 10;
    static constexpr int kRunLimitSeconds = 200;

    explicit LoggerCalibration(std::function<QString(int)> text = {});

    // State 0 and the values of the sensor page read at the start.
    void Reset(const SensorPage& page);
    int state() const { return m_state; }
    const CalibrationView& view() const { return m_view; }

    // Sends one step over the open connection and shows its outcome.
    void SendCalibrationStep(TComSGD& link, std::uint8_t code, TimePoint now);
    // One step of the watch. Returns true when a reading is to be taken in
    // this very pass.
    bool AdvanceCalibration(TComSGD& link, TimePoint now);
    // Reads the sensor page and shows its span gas, zero and span values.
    void ShowCalibrationValues(TComSGD& link);

    // The outcome of each read cycle of the loop.
    void OnReading(const SensorValue& sensor);
    void OnReadFailed();

private:
    void ShowValues(const SensorPage& page);
    void Finish(CalOutcome outcome, const QString& label, CalibrationView::Tone tone, const QString& reason);
    // Ends the watch with the verdict of the bits; true when passed.
    bool FinishByBits();
    bool Watching() const;  // a span or full step was accepted and has not ended
    double Elapsed(TimePoint now) const;

    std::function<QString(int)> m_text;
    CalibrationView m_view;
    int m_state = 0;
    TimePoint m_start{};
    CalibrationBits m_bits;  // readings since the span or full step was accepted
};

// The start reads of a run over one connection: identity, model check, both
// pages, ended before the function returns (an exception passes through
// after the connection was ended).
struct LoggerStartData {
    DeviceInfo info{};
    SettingsPage settings{};
    SensorPage sensor{};
};
LinkResult ReadLoggerStart(TComSGD& link, OperationContext& ctx, LoggerStartData& data);

struct LoggerRunEnd {
    LinkResult lastResult = LR::Success;
    bool fatal = false;  // ended by a result of IsFatalLoggerResult
};

// The acquisition loop over its own connection, until the context is
// cancelled or a fatal result comes. Each complete cycle goes out as a
// GasReading sample, each change of the calibration area as a
// CalibrationView sample. An error of the port passes through after the
// port was closed.
LoggerRunEnd RunAcquisition(TComSGD& link, OperationContext& ctx, LoggerControl& control,
                            LoggerCalibration& calibration, LoggerClock& clock);

Q_DECLARE_METATYPE(GasReading)
Q_DECLARE_METATYPE(CalibrationView)
