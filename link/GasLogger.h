#pragma once
// The gas reading logger's run on the link's thread: the start reads, the
// acquisition loop with its wake-up retries and fatal results, and the link
// work of the logger's calibration (its steps and watch are LoggerCalibration,
// which the loop feeds with readings and times). Nothing here touches a widget:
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

#include "GasLog.h"
#include "LoggerCalibration.h"
#include "OperationContext.h"
#include "SGDComms.h"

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

// The start reads of a run over one connection: identity, model check, both
// pages, ended before the function returns (an exception passes through
// after the connection was ended).
struct LoggerStartData {
    DeviceInfo info{};
    SettingsPage settings{};
    SensorPage sensor{};
};
LinkResult ReadLoggerStart(TComSGD& link, OperationContext& ctx, LoggerStartData& data);

// The logger's reading schedule over an open connection: one read cycle a
// second (the sensor, then the battery and the temperature when asked for;
// a cycle counts only whole), kept to whole seconds after the first. A failed
// cycle marks the link down, and the wake-up handshake follows when the next
// cycle is due, retried every 3 s while it fails; once it succeeds the next
// pass reads at once. The bump test reads through it as the logger does.
class LoggerReadings {
public:
    using TimePoint = LoggerClock::TimePoint;
    enum class Pass {
        NotDue,       // nothing was due
        Read,         // a complete cycle: reading() holds it
        ReadFailed,   // the cycle failed: the link is down
        WokeUp,       // the wake-up succeeded: the next pass reads at once
        WakeFailed,   // the wake-up failed: retried in 3 s
    };

    // start: the time the run began (reading().seconds count from it);
    // connectResult: the result of the run's Connect (0: the link is up).
    LoggerReadings(TimePoint start, LinkResult connectResult);

    // Does what is due at the clock's time, if anything.
    Pass Run(TComSGD& link, LoggerClock& clock, bool readBattery, bool readTemperature);
    // The next pass reads at once.
    void ReadNow() { m_nextRead = TimePoint::min(); }
    bool readNow() const { return m_nextRead == TimePoint::min(); }
    TimePoint nextRead() const { return m_nextRead; }
    LinkResult lastResult() const { return m_lastResult; }
    const GasReading& reading() const { return m_reading; }
    // Nonzero while the detector is not answering: the result of the read
    // cycle or wake-up that went unanswered last since it last answered (a
    // wake-up cut short by the cancel counts as none).
    LinkResult lostWith() const { return m_linkUp ? LinkResult(LR::Success) : m_unanswered; }

private:
    void NoteUnanswered();

    TimePoint m_start;
    TimePoint m_nextRead = TimePoint::min();  // the first pass reads at once
    LinkResult m_lastResult;
    bool m_linkUp;
    LinkResult m_unanswered = LR::Success;
    GasReading m_reading;
};

struct LoggerRunEnd {
    LinkResult lastResult = LR::Success;
    bool fatal = false;  // ended by a result of IsFatalLoggerResult
    // Nonzero when the run ended with the detector not answering: the result
    // of the read cycle or wake-up that went unanswered last, since the
    // detector last answered (a wake-up cut short by the cancel counts as
    // none).
    LinkResult lostWith = LR::Success;
};

// The acquisition loop over its own connection, until the context is
// cancelled or a fatal result comes. Each complete cycle goes out as a
// GasReading sample, each change of the calibration area as a
// CalibrationView sample, and each calibration step's end, with the sensor
// page read after it, as a LoggerCalibrationEnded sample. An error of the port passes through after the
// port was closed.
LoggerRunEnd RunAcquisition(TComSGD& link, OperationContext& ctx, LoggerControl& control,
                            LoggerCalibration& calibration, LoggerClock& clock);

Q_DECLARE_METATYPE(GasReading)
