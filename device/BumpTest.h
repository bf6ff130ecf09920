#pragma once
// The guided bump test: the sensor must respond to test gas and the detector's
// alarm must trip, without anything being adjusted or written. A state
// machine that knows nothing of the link, of widgets or of a clock: the caller
// feeds it the readings of the gas channel with their times and asks it when
// the next time limit falls; it keeps what a dialog shows as plain values.
//
// Phases:
//  - Apply: "Apply the test gas" until the reading has reached the low alarm
//    level and the detector has shown its LOW alarm flag, within the apply
//    limit. The two need not come in the same reading (a detector may raise
//    its flag a reading later, or keep it latched); the time to alarm is that
//    of the reading by which both have been seen.
//  - Remove: "Remove the gas" until a reading is back on the safe side of the
//    low alarm level, within the clear limit. The LOW flag may stay latched.
//  - Done: passed, failed (no response, no alarm, not cleared) or not done
//    (cancelled, the link lost, or no reading since the last failed one when
//    a limit passed).
// A limit has passed once the time is beyond it: a reading taken at exactly
// the limit still counts.
//
// An oxygen sensor alarms on a lack of oxygen: its reading "reaches" the low
// alarm level by falling to it, and is back once it is above it again.
#include <chrono>
#include <cstdint>
#include <functional>

#include <QMetaType>
#include <QString>

#include "GlobalUtils.h"

struct BumpTestSetup {
    std::uint16_t lowAlarm = 0;  // tenths of the unit (sensor page LowAlarm)
    QString unit;                // the sensor type's Units; empty when the type is unknown
    bool falling = false;        // the alarm trips as the reading falls to the level (O2)
    std::chrono::seconds applyLimit{BumpTestSettings::kDefaultLimitSeconds};
    std::chrono::seconds clearLimit{BumpTestSettings::kDefaultClearLimitSeconds};
};
// From the sensor page read at the start (low alarm level, sensor type) and
// the settings' limits; the unit comes from SensorTypes.
BumpTestSetup MakeBumpTestSetup(const SensorPage& page, const BumpTestSettings& settings);

enum class BumpPhase { Idle, Apply, Remove, Done };
enum class BumpVerdict { None, Passed, Failed, NotDone };
enum class BumpFailure {
    None,
    NoResponse,  // the reading did not reach the low alarm level in time
    NoAlarm,     // it did, but the detector did not show its LOW alarm flag
    NotCleared,  // the reading did not come back from the level in time
    Cancelled,   // the user cancelled
    LinkLost,    // the link failed for good
};

// What a bump test came to.
struct BumpTestResult {
    BumpVerdict verdict = BumpVerdict::None;
    BumpFailure failure = BumpFailure::None;
    bool levelReached = false;  // a reading reached the low alarm level
    bool alarmSeen = false;     // a reading showed the LOW alarm flag
    bool peakValid = false;     // at least one reading came
    std::int16_t peakRaw = 0;   // the highest reading (lowest for a falling sensor), as read
    int peakDecimals = 0;       // its number of decimals
    double secondsToAlarm = -1; // from the start of the apply phase; -1 when the alarm was not reached
    double seconds = 0;         // from the start to the end

    bool passed() const { return verdict == BumpVerdict::Passed; }
    // The peak in the sensor's unit (over range counts as 3276.7 for one decimal).
    double peak() const;
};

// What the bump test dialog shows.
struct BumpTestView {
    enum class Tone { Plain, Good, Bad };
    BumpPhase phase = BumpPhase::Idle;
    QString instruction;  // "Apply the test gas", "Remove the gas", then the result line
    QString value;        // the last reading with its unit, "OL" over range; empty before the first
    QString peak;         // the peak with its unit
    bool alarm = false;   // the last reading showed the LOW flag
    int elapsed = 0;      // whole seconds into the phase, at most limit
    int limit = 0;        // the phase's limit in seconds (the progress bar's maximum)
    QString detail;       // the reason of a failure, the time to alarm of a pass
    Tone tone = Tone::Plain;
    BumpTestResult result;

    bool operator==(const BumpTestView& o) const
    {
        return phase == o.phase && instruction == o.instruction && value == o.value && peak == o.peak &&
               alarm == o.alarm && elapsed == o.elapsed && limit == o.limit && detail == o.detail && tone == o.tone;
    }
};
Q_DECLARE_METATYPE(BumpTestView)

class BumpTest {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    explicit BumpTest(const BumpTestSetup& setup, std::function<QString(int)> text = {});

    const BumpTestSetup& setup() const { return m_setup; }
    BumpPhase phase() const { return m_view.phase; }
    bool done() const { return m_view.phase == BumpPhase::Done; }
    const BumpTestView& view() const { return m_view; }
    const BumpTestResult& result() const { return m_view.result; }

    // The apply phase begins: the user is asked to apply the test gas.
    void Begin(TimePoint now);
    // One reading of the gas channel, taken at `now`.
    void OnReading(const SensorValue& sensor, TimePoint now);
    // A reading that did not come. While no reading has come since, a limit
    // that passes ends the test as not done (the link lost): what the
    // detector showed meanwhile is not known.
    void OnReadFailed();
    // The time limits at `now`: ends the test when the phase's limit has
    // passed. Returns when the next limit falls (TimePoint::max() when done).
    TimePoint Advance(TimePoint now);
    void Cancel(TimePoint now);
    void LinkLost(TimePoint now);

    // Whether a reading has reached the low alarm level (at it or beyond);
    // a reading that does not is back on the safe side.
    bool Reaches(const SensorValue& sensor) const;

private:
    void EnterPhase(BumpPhase phase, TimePoint now);
    void Finish(BumpVerdict verdict, BumpFailure failure, TimePoint now);
    void UpdateElapsed(TimePoint now);
    QString WithUnit(const QString& value) const;

    BumpTestSetup m_setup;
    std::function<QString(int)> m_text;
    BumpTestView m_view;
    TimePoint m_start{};
    TimePoint m_phaseStart{};
    std::int64_t m_peak = 0;  // the peak in thousandths of the unit
    bool m_readingLost = false;
};

// The texts of a result: the verdict line and the reason or the time to alarm.
QString BumpVerdictText(const BumpTestResult& result, const std::function<QString(int)>& text);
QString BumpDetailText(const BumpTestResult& result, const std::function<QString(int)>& text);

// Stable words of a verdict and a failure: "passed", "failed", "not-done";
// "no-response", "no-alarm", "not-cleared", "cancelled", "link-lost" (empty
// for none).
QString BumpVerdictWord(BumpVerdict verdict);
QString BumpFailureWord(BumpFailure failure);
