#include "GasLogger.h"

#include <algorithm>
#include <type_traits>

#include "ConnectionGuard.h"
#include "PlatformError.h"
#include "Sequences.h"

namespace {

constexpr auto kReadInterval = std::chrono::seconds(1);
constexpr auto kWakeRetryInterval = std::chrono::seconds(3);

static_assert(std::is_same_v<LoggerClock::TimePoint, LoggerCalibration::TimePoint>,
              "the calibration watch runs on the logger's time");

// Ping, and the wake-up handshake when the detector does not answer it.
LinkResult Reach(TComSGD& link)
{
    LinkResult r = link.Ping();
    if (r != LR::Success)
        r = link.WakeUp(kWakeUpSeconds);
    return r;
}

// Ping (or the wake-up), then the step; its result goes to the watch.
void SendCalibrationStep(TComSGD& link, LoggerCalibration& calibration, std::uint8_t step, LoggerClock& clock)
{
    LinkResult r = Reach(link);
    if (r == LR::Success)
        r = link.RunCalibrationStep(step);
    calibration.StepSent(step, r, clock.Now());
}

// The sensor page for the calibration area; a failure leaves the values shown.
void ShowCalibrationValues(TComSGD& link, LoggerCalibration& calibration, bool reach)
{
    SensorPage page{};
    LinkResult r = reach ? Reach(link) : LinkResult(LR::Success);
    if (r == LR::Success)
        r = link.ReadSensorPage(page);
    calibration.PageRead(r == LR::Success, page);
}

// The calibration step of the run that has not come to its outcome yet.
struct CalibrationUnderWay {
    std::uint8_t step = 0;  // zero, span or full; 0 for none
    QDateTime started;      // UTC, when the step went out
};

// The sensor page once a calibration has ended, reached and read up to three
// times.
LoggerCalibrationEnded ReadAfterCalibration(TComSGD& link, const CalibrationUnderWay& underWay,
                                           const CalibrationView& view)
{
    LoggerCalibrationEnded ended;
    ended.step = underWay.step;
    ended.started = underWay.started;
    ended.ended = QDateTime::currentDateTimeUtc();
    ended.outcome = view.outcome;
    ended.label = view.label;
    ended.reason = view.reason;
    LinkResult r = Reach(link);
    if (r == LR::Success)
        r = TryThreeTimes([&] { return link.ReadSensorPage(ended.after); });
    ended.afterRead = r == LR::Success;
    return ended;
}

// The calibration's link work of one pass, as the watch asks for it; its
// results never change the loop's last result or link state. Returns true
// when a reading is to be taken in this very pass; `until` is when the watch
// wants the next pass without a reading. Once a calibration step has come to
// its outcome, the sensor page is read for its record and goes out as a
// LoggerCalibrationEnded sample before the outcome is shown.
template <typename Post>
bool CalibrationWork(TComSGD& link, OperationContext& ctx, LoggerCalibration& calibration, LoggerClock& clock,
                     LoggerClock::TimePoint& until, CalibrationUnderWay& underWay, Post&& post)
{
    using Action = LoggerCalibration::Action;
    for (;;) {
        const LoggerCalibration::Next next = calibration.AdvanceCalibration(clock.Now());
        switch (next.action) {
        case Action::SendStep:
            if (next.step != kCalStepAbort)
                underWay = {next.step, QDateTime::currentDateTimeUtc()};
            SendCalibrationStep(link, calibration, next.step, clock);
            post();
            break;
        case Action::ReadPage:
            ShowCalibrationValues(link, calibration, next.reach);
            break;
        case Action::Report:
            if (underWay.step != 0 && IsFinalOutcome(next.outcome)) {
                ctx.PostSample(QVariant::fromValue(ReadAfterCalibration(link, underWay, calibration.view())));
                underWay = {};
            }
            post();
            break;
        case Action::ReadNow:
            until = LoggerClock::TimePoint::max();
            return true;
        case Action::Wait:
            until = next.until;
            return false;
        }
    }
}

}  // namespace

std::uint8_t CalStepForRequest(std::uint8_t request)
{
    switch (request) {
    case CalRequestFull: return kCalStepCalibrate;
    case CalRequestZero: return kCalStepZero;
    case CalRequestSpan: return kCalStepSpan;
    case CalRequestAbort: return kCalStepAbort;
    default: return 0;
    }
}

// --- clocks ------------------------------------------------------------------------

SystemLoggerClock::SystemLoggerClock(double speed)
    : m_speed(speed > 0 ? speed : 1.0), m_origin(Clock::now()), m_localOrigin(QDateTime::currentDateTime())
{
}

LoggerClock::TimePoint SystemLoggerClock::Now()
{
    if (m_speed == 1.0)
        return Clock::now();
    const auto real = Clock::now() - m_origin;
    return m_origin + std::chrono::duration_cast<Clock::duration>(real * m_speed);
}

QDateTime SystemLoggerClock::LocalNow()
{
    if (m_speed == 1.0)
        return QDateTime::currentDateTime();
    return m_localOrigin.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(Now() - m_origin).count());
}

void SystemLoggerClock::WaitUntil(OperationContext& ctx, TimePoint deadline)
{
    if (m_speed == 1.0) {
        ctx.WaitUntil(deadline);
        return;
    }
    const auto logger = deadline - m_origin;
    ctx.WaitUntil(m_origin + std::chrono::duration_cast<Clock::duration>(logger / m_speed));
}

VirtualLoggerClock::VirtualLoggerClock()
    : m_origin(Clock::now()), m_now(m_origin), m_localOrigin(QDateTime::currentDateTime())
{
}

QDateTime VirtualLoggerClock::LocalNow()
{
    return m_localOrigin.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(m_now - m_origin).count());
}

void VirtualLoggerClock::WaitUntil(OperationContext& ctx, TimePoint deadline)
{
    // A wake or cancel that is pending ends the wait before any time passes.
    if (ctx.WaitUntil(Clock::now()) && deadline > m_now)
        m_now = deadline;
}

void LoggerControl::RequestCalibration(OperationContext& ctx, std::uint8_t request)
{
    calRequest.store(request, std::memory_order_release);
    ctx.Wake();
}

// --- the run ------------------------------------------------------------------------------

LinkResult ReadLoggerStart(TComSGD& link, OperationContext& ctx, LoggerStartData& data)
{
    return RunDeviceOperation(link, Operations::GasLogStart, [&data](TComSGD& l) {
        LinkResult r = IdentifyDevice(l, data.info);
        if (r == LR::Success)
            r = l.ReadSettingsPage(data.settings);
        if (r == LR::Success)
            r = l.ReadSensorPage(data.sensor);
        return r;
    }, &ctx);
}

LoggerReadings::LoggerReadings(TimePoint start, LinkResult connectResult)
    : m_start(start), m_lastResult(connectResult), m_linkUp(connectResult == LR::Success)
{
    if (!m_linkUp)
        NoteUnanswered();
}

void LoggerReadings::NoteUnanswered()
{
    if (m_lastResult != LR::Cancelled)
        m_unanswered = m_lastResult;
}

LoggerReadings::Pass LoggerReadings::Run(TComSGD& link, LoggerClock& clock, bool readBattery, bool readTemperature)
{
    if (clock.Now() < m_nextRead)
        return Pass::NotDue;
    if (!m_linkUp) {
        m_lastResult = link.WakeUp(kWakeUpSeconds);
        if (m_lastResult != LR::Success) {
            NoteUnanswered();
            m_nextRead = clock.Now() + kWakeRetryInterval;
            return Pass::WakeFailed;
        }
        m_linkUp = true;
        m_unanswered = LR::Success;
        m_nextRead = TimePoint::min();
        return Pass::WokeUp;
    }

    SensorValue sensor = m_reading.sensor, battery = m_reading.battery, temperature = m_reading.temperature;
    m_lastResult = link.ReadSensorValue(sensor, kChannelSensor);
    const bool battRead = m_lastResult == LR::Success && readBattery;
    if (battRead)
        m_lastResult = link.ReadSensorValue(battery, kChannelBattery);
    const bool tempRead = m_lastResult == LR::Success && readTemperature;
    if (tempRead)
        m_lastResult = link.ReadSensorValue(temperature, kChannelTemperature);
    const TimePoint taken = clock.Now();
    Pass pass = Pass::Read;
    if (m_lastResult == LR::Success) {
        // A cycle counts only whole: a failed battery or temperature read
        // discards the sensor's value too.
        m_reading.sensor = sensor;
        m_reading.battery = battery;
        m_reading.temperature = temperature;
        m_reading.batteryRead = m_reading.batteryRead || battRead;
        m_reading.temperatureRead = m_reading.temperatureRead || tempRead;
        m_reading.seconds = std::chrono::duration<double>(taken - m_start).count();
        m_reading.time = clock.LocalNow();
    } else {
        m_linkUp = false;
        NoteUnanswered();
        pass = Pass::ReadFailed;
    }
    // Readings keep to whole seconds after the first; a late pass starts the
    // count again from its own time.
    if (m_nextRead != TimePoint::min() && m_nextRead + kReadInterval > taken)
        m_nextRead += kReadInterval;
    else
        m_nextRead = taken + kReadInterval;
    return pass;
}

LoggerRunEnd RunAcquisition(TComSGD& link, OperationContext& ctx, LoggerControl& control,
                            LoggerCalibration& calibration, LoggerClock& clock)
{
    using TimePoint = LoggerClock::TimePoint;
    const TimePoint start = clock.Now();
    LoggerRunEnd end;
    CalibrationView shown = calibration.view();
    ctx.PostSample(QVariant::fromValue(shown));
    auto postCalibration = [&] {
        const CalibrationView& v = calibration.view();
        if (v.label != shown.label || v.tone != shown.tone || v.gauge != shown.gauge || v.progress != shown.progress ||
            v.stepButtonsEnabled != shown.stepButtonsEnabled || v.spanGas != shown.spanGas ||
            v.zeroCount != shown.zeroCount || v.spanCount != shown.spanCount || v.outcome != shown.outcome) {
            shown = v;
            ctx.PostSample(QVariant::fromValue(shown));
        }
    };

    // The loop keeps its connection whatever the reads give: a detector that
    // did not answer the first wake-up is woken again every few seconds.
    bool ran = false;
    const LinkResult connected = RunDeviceOperation(link, Operations::GasLogRun, [&](TComSGD&) {
        ran = true;
        TimePoint calibrationDue = TimePoint::max();  // a time limit of the calibration watch
        CalibrationUnderWay underWay;
        LoggerReadings readings(start, link.LastExchange());  // the wake-up's result

        while (!ctx.Cancelled()) {
            if (IsFatalLoggerResult(readings.lastResult())) {
                end.fatal = true;
                break;
            }
            const std::uint8_t request = control.calRequest.exchange(CalRequestNone, std::memory_order_acq_rel);
            if (const std::uint8_t step = CalStepForRequest(request))
                calibration.Request(step);
            if (CalibrationWork(link, ctx, calibration, clock, calibrationDue, underWay, postCalibration))
                readings.ReadNow();
            postCalibration();

            switch (readings.Run(link, clock, control.readBattery.load(), control.readTemperature.load())) {
            case LoggerReadings::Pass::Read:
                calibration.OnReading(readings.reading().sensor);
                ctx.PostSample(QVariant::fromValue(readings.reading()));
                break;
            case LoggerReadings::Pass::ReadFailed:
                calibration.OnReadFailed();
                break;
            default:
                break;
            }
            if (readings.readNow() || ctx.Cancelled())
                continue;
            if (!IsFatalLoggerResult(readings.lastResult()))
                clock.WaitUntil(ctx, std::min(readings.nextRead(), calibrationDue));
        }
        end.lastResult = readings.lastResult();
        end.lostWith = readings.lostWith();
        return end.lastResult;
    }, &ctx);
    // No port to go on with: the run ends as lost, unless it was stopped.
    if (!ran) {
        end.lastResult = connected;
        end.fatal = !ctx.Cancelled();
        end.lostWith = connected == LR::Cancelled ? LinkResult(LR::Success) : connected;
    }
    return end;
}
