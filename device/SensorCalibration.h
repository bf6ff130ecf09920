#pragma once
// The sensor calibration of the detector: the span gas rules, the span gas
// remembered per sensor type in the settings file ([SENSORCAL]), and the
// watch of one calibration as a state machine that knows nothing of the link
// or of widgets. The caller performs the polls and aborts the watch asks for
// and hands their results back; the watch decides what the dialog shows.
#include <chrono>
#include <cstdint>

#include <QMetaType>
#include <QString>

#include "CalibrationBits.h"
#include "GlobalUtils.h"

constexpr std::uint8_t kO2SensorCode = 4;

// An O2 sensor is calibrated with 18.0 % instead of ambient air: a span gas
// above 19 and below 23.5 (both excluded) becomes 18.0. Other values and other
// sensors keep what was entered.
double ApplyO2SpanRule(std::uint8_t sensorCode, double spanGas);

// A span gas concentration in tenths, to the nearest integer (halves to even),
// kept within the signed 16-bit range.
std::int16_t SpanGasTenths(double spanGas);

// The span gas last used for a sensor type, from [SENSORCAL] of the settings
// file. A type without a key gets one with detectorSpanGas first. The value is
// kept as a signed 16-bit number.
std::int16_t LoadSensorCalSpanGas(const QString& typeName, std::int16_t detectorSpanGas);
// Remembers tenths for the type; false when the settings file could not be written.
bool StoreSensorCalSpanGas(const QString& typeName, std::int16_t tenths);

// CalState values of the dialog.
namespace CalState {
enum : std::uint8_t {
    Idle = 0,
    Watching = 1,       // calibration started, polling for its end
    Cancel = 2,         // cancel requested
    TimeLimit = 3,      // time limit passed
    Ended = 4,          // calibration ended, result to be shown
    GasRemoval = 5,     // waiting for the gas reading to fall
    CloseRequest = 10,  // close requested during a calibration
};
}

enum class CalTone { Plain, Blue, Red };
enum class CalVerdict { None, OK, NG };

// Everything the calibration dialog shows of a running calibration.
struct SensorCalView {
    QString calLabel;   // zero step
    QString calLabel1;  // span gas
    QString calLabel2;  // calibration outcome
    CalTone calTone = CalTone::Plain;
    CalTone calTone1 = CalTone::Plain;
    CalTone calTone2 = CalTone::Plain;
    CalVerdict verdict = CalVerdict::None;
    int elapsedSeconds = 0;  // gauge progress, never above gaugeMax
    int gaugeMax = 0;
    std::uint8_t state = CalState::Idle;
    bool watching = false;  // the start step was taken: Close now aborts and closes

    bool operator==(const SensorCalView&) const = default;
};
Q_DECLARE_METATYPE(SensorCalView)

// Poll spacing and limits of the watch. Tests shorten them.
struct SensorCalTimings {
    std::chrono::milliseconds firstPoll{1500};          // after the start
    std::chrono::milliseconds pollAfterRead{1500};      // while watching
    std::chrono::milliseconds pollAfterFailure{1000};   // after a failed poll
    std::chrono::milliseconds gasPollAfterRead{3000};   // while waiting for the gas to fall
    std::chrono::milliseconds gasWait{30000};           // longest gas-removal wait
    // The progress bit must be seen this soon after the start; a detector that
    // never shows it is not calibrating.
    std::chrono::milliseconds progressSeenWithin{10000};
};

struct SensorCalSetup {
    QString name;   // sensor type name
    QString units;  // sensor type unit
    std::chrono::milliseconds calTime{0};  // the sensor type's CalTime
    std::int16_t spanGasSetting = 0;       // tenths
    SensorCalTimings timings;
};

class SensorCalWatch {
public:
    using Clock = std::chrono::steady_clock;

    explicit SensorCalWatch(SensorCalSetup setup);

    // Calibration started (state 1): lines cleared, gauge at 0, start time now.
    void Begin(Clock::time_point now);

    // The start step's outcomes.
    void StartAccepted();   // acknowledged: the progress lines, watching
    void StartRefused();    // answered with an error: NG at once
    void StartUnreached();  // the detector could not be reached: ends without a result
    // The start step got no usable answer and the gas channel was read once
    // more: the calibration is watched with that reading as its first (a fail
    // bit before the progress bit may be left from an earlier calibration).
    void StartChecked(const SensorValue& reading);

    // The user's requests while running.
    void RequestCancel();
    void RequestClose();

    enum class Action { Poll, Abort, Wait, Finished };
    struct Next {
        Action action = Action::Finished;
        Clock::time_point until{};  // for Wait: when to call Advance again
    };
    // One pass of the loop: time limit, then what the state asks for.
    Next Advance(Clock::time_point now);

    // The outcome of a poll Advance asked for (reading only counts when readOk).
    void PollDone(Clock::time_point now, bool readOk, const SensorValue& reading);
    // The abort step Advance asked for has been sent (whatever its result).
    void AbortDone();

    bool running() const { return m_running; }
    std::uint8_t state() const { return m_view.state; }
    const SensorCalView& view() const { return m_view; }
    // The watch ended because the dialog is to be closed.
    bool closeRequested() const { return m_closeRequested; }
    // A poll has seen the progress bit set since the start.
    bool progressSeen() const { return m_bits.progressSeen(); }

private:
    double ElapsedSeconds(Clock::time_point now) const;
    void Ended(bool failed, int resultText);
    // A watched reading, judged by the bits' rule.
    void Judge(std::uint8_t status);
    void SetState(std::uint8_t s) { m_view.state = s; }

    SensorCalSetup m_setup;
    SensorCalView m_view;
    Clock::time_point m_start{};
    Clock::time_point m_nextPoll{};
    Clock::time_point m_gasDeadline{};
    bool m_running = false;
    CalibrationBits m_bits;  // the verdict of the watching polls
    bool m_failed = false;
    bool m_closeRequested = false;
};
