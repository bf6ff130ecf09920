#include "GasLogger.h"

#include <algorithm>
#include <type_traits>

#include "ConnectionGuard.h"
#include "PlatformError.h"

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
        r = link.WakeUp(kLoggerWakeSeconds);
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

// The calibration's link work of one pass, as the watch asks for it; its
// results never change the loop's last result or link state. Returns true
// when a reading is to be taken in this very pass; `until` is when the watch
// wants the next pass without a reading.
template <typename Post>
bool CalibrationWork(TComSGD& link, LoggerCalibration& calibration, LoggerClock& clock,
                     LoggerClock::TimePoint& until, Post&& post)
{
    using Action = LoggerCalibration::Action;
    for (;;) {
        const LoggerCalibration::Next next = calibration.AdvanceCalibration(clock.Now());
        switch (next.action) {
        case Action::SendStep:
            SendCalibrationStep(link, calibration, next.step, clock);
            post();
            break;
        case Action::ReadPage:
            ShowCalibrationValues(link, calibration, next.reach);
            break;
        case Action::Report:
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

// The loop keeps its connection whatever the reads give, so it cannot hand
// its commands to RunInConnection; on an exception it ends the connection
// the same way: a failed port is closed without a sign-off, a detector that
// answered the last exchange gets its sign-off.
template <typename F>
auto EndingConnectionOnError(TComSGD& link, F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const PortError&) {
        link.Disconnect(LR::PortError);
        throw;
    } catch (...) {
        link.Disconnect(link.LastExchange());
        throw;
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

LinkResult ReadLoggerStart(TComSGD& link, LoggerStartData& data)
{
    return RunInConnection(link, RememberedPort, kLoggerWakeSeconds, [&data](TComSGD& l) {
        LinkResult r = l.ReadDeviceInfo(data.info);
        if (r == LR::Success)
            r = CheckModel(data.info.ModelCode, kExpectedModel);
        if (r == LR::Success)
            r = l.ReadSettingsPage(data.settings);
        if (r == LR::Success)
            r = l.ReadSensorPage(data.sensor);
        return r;
    });
}

LoggerRunEnd RunAcquisition(TComSGD& link, OperationContext& ctx, LoggerControl& control,
                            LoggerCalibration& calibration, LoggerClock& clock)
{
    return EndingConnectionOnError(link, [&] {
        using TimePoint = LoggerClock::TimePoint;
        const TimePoint start = clock.Now();
        TimePoint nextRead = TimePoint::min();  // the first pass reads at once
        TimePoint calibrationDue = TimePoint::max();  // a time limit of the calibration watch
        LoggerRunEnd end;
        GasReading reading;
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

        end.lastResult = link.Connect(RememberedPort, kLoggerWakeSeconds);
        bool linkUp = end.lastResult == LR::Success;
        LinkResult unanswered = LR::Success;
        auto noteUnanswered = [&] {
            if (end.lastResult != LR::Cancelled)
                unanswered = end.lastResult;
        };
        if (!linkUp)
            noteUnanswered();

        while (!ctx.Cancelled()) {
            if (IsFatalLoggerResult(end.lastResult)) {
                end.fatal = true;
                break;
            }
            const std::uint8_t request = control.calRequest.exchange(CalRequestNone, std::memory_order_acq_rel);
            if (const std::uint8_t step = CalStepForRequest(request))
                calibration.Request(step);
            if (CalibrationWork(link, calibration, clock, calibrationDue, postCalibration))
                nextRead = TimePoint::min();
            postCalibration();

            const TimePoint now = clock.Now();
            if (now >= nextRead) {
                if (linkUp) {
                    SensorValue sensor = reading.sensor, battery = reading.battery, temperature = reading.temperature;
                    end.lastResult = link.ReadSensorValue(sensor, kChannelSensor);
                    const bool battRead = end.lastResult == LR::Success && control.readBattery.load();
                    if (battRead)
                        end.lastResult = link.ReadSensorValue(battery, kChannelBattery);
                    const bool tempRead = end.lastResult == LR::Success && control.readTemperature.load();
                    if (tempRead)
                        end.lastResult = link.ReadSensorValue(temperature, kChannelTemperature);
                    const TimePoint taken = clock.Now();
                    if (end.lastResult == LR::Success) {
                        // A cycle counts only whole: a failed battery or
                        // temperature read discards the sensor's value too.
                        reading.sensor = sensor;
                        reading.battery = battery;
                        reading.temperature = temperature;
                        reading.batteryRead = reading.batteryRead || battRead;
                        reading.temperatureRead = reading.temperatureRead || tempRead;
                        reading.seconds = std::chrono::duration<double>(taken - start).count();
                        reading.time = clock.LocalNow();
                        calibration.OnReading(reading.sensor);
                        ctx.PostSample(QVariant::fromValue(reading));
                    } else {
                        linkUp = false;
                        noteUnanswered();
                        calibration.OnReadFailed();
                    }
                    // Readings keep to whole seconds after the first; a late
                    // pass starts the count again from its own time.
                    if (nextRead != TimePoint::min() && nextRead + kReadInterval > taken)
                        nextRead += kReadInterval;
                    else
                        nextRead = taken + kReadInterval;
                } else {
                    end.lastResult = link.WakeUp(kLoggerWakeSeconds);
                    if (end.lastResult == LR::Success) {
                        linkUp = true;
                        unanswered = LR::Success;
                        nextRead = TimePoint::min();
                    } else {
                        noteUnanswered();
                        nextRead = clock.Now() + kWakeRetryInterval;
                    }
                }
            }
            if (nextRead == TimePoint::min() || ctx.Cancelled())
                continue;
            if (!IsFatalLoggerResult(end.lastResult))
                clock.WaitUntil(ctx, std::min(nextRead, calibrationDue));
        }
        if (!linkUp)
            end.lostWith = unanswered;
        link.Disconnect(end.lastResult);
        return end;
    });
}
