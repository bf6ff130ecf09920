#include "GasLogger.h"

#include <cmath>

#include "ConnectionGuard.h"
#include "Sequences.h"
#include "MessageTable.h"
#include "PlatformError.h"

namespace {

constexpr auto kReadInterval = std::chrono::seconds(1);
constexpr auto kWakeRetryInterval = std::chrono::seconds(3);

int StepNameText(std::uint8_t code)
{
    switch (code) {
    case kCalStepZero: return 317;
    case kCalStepSpan: return 318;
    case kCalStepCalibrate: return 319;
    default: return 320;
    }
}

// Ping, and the wake-up handshake when the detector does not answer it.
LinkResult Reach(TComSGD& link)
{
    LinkResult r = link.Ping();
    if (r != LR::Success)
        r = link.WakeUp(kWakeUpSeconds);
    return r;
}

// Ping (or wake-up), then the sensor page.
bool ReadPage(TComSGD& link, SensorPage& page)
{
    LinkResult r = Reach(link);
    if (r == LR::Success)
        r = link.ReadSensorPage(page);
    return r == LR::Success;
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

bool IsFinalOutcome(CalOutcome outcome)
{
    return outcome != CalOutcome::None && outcome != CalOutcome::Started;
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

// --- calibration -----------------------------------------------------------------------

LoggerCalibration::LoggerCalibration(std::function<QString(int)> text) : m_text(std::move(text))
{
    if (!m_text)
        m_text = [](int n) { return MessageText(n); };
}

void LoggerCalibration::Reset(const SensorPage& page)
{
    m_view = CalibrationView{};
    m_state = 0;
    m_bits.Reset();
    ShowValues(page);
}

void LoggerCalibration::ShowValues(const SensorPage& page)
{
    m_view.spanGas = FormatScaled(page.SpanGas, 1);
    m_view.zeroCount = QString::number(page.ZeroCount);
    m_view.spanCount = QString::number(page.SpanCount);
}

double LoggerCalibration::Elapsed(TimePoint now) const
{
    return std::chrono::duration<double>(now - m_start).count();
}

void LoggerCalibration::Finish(CalOutcome outcome, const QString& label, CalibrationView::Tone tone,
                               const QString& reason)
{
    m_view.label = label;
    m_view.tone = tone;
    m_view.outcome = outcome;
    m_view.reason = reason;
    m_state = 4;
}

void LoggerCalibration::SendCalibrationStep(TComSGD& link, std::uint8_t code, TimePoint now)
{
    const QString sep = QStringLiteral(" ... ");
    const QString name = m_text(StepNameText(code));
    m_view.label.clear();

    LinkResult r = Reach(link);
    if (r == LR::Success)
        r = link.RunCalibrationStep(code);

    if (r != LR::Success) {
        int outcomeText = 467;
        if (r == LR::Nak)
            outcomeText = 45;
        else if (r == LR::Error)
            outcomeText = code == kCalStepCalibrate ? 331 : 36;
        m_view.label = name + sep + m_text(outcomeText);
        m_view.tone = CalibrationView::Tone::Bad;
        m_view.outcome = CalOutcome::NotDone;
        m_view.reason = r == LR::Nak ? QStringLiteral("the detector refused the step")
                                     : QStringLiteral("the step did not reach the detector (%1)").arg(LinkResultMeaning(r));
        return;
    }

    m_view.tone = CalibrationView::Tone::Good;
    if (code == kCalStepSpan || code == kCalStepCalibrate) {
        m_view.stepButtonsEnabled = false;
        m_view.gauge = 0;
        m_view.progress = QStringLiteral("(0)");
        m_view.label = name + sep + m_text(44);
        m_view.outcome = CalOutcome::Started;
        m_view.reason = QStringLiteral("waiting for the detector to start");
        m_state = 1;
        m_start = now;
        m_bits.Reset();
        return;
    }

    if (m_state != 0)
        m_state = 4;
    m_view.label = name + sep + m_text(35);
    m_view.outcome = code == kCalStepZero ? CalOutcome::Passed : CalOutcome::Aborted;
    m_view.reason = code == kCalStepZero ? QStringLiteral("the detector accepted the zero calibration")
                                         : QStringLiteral("the detector accepted the abort");
    if (code == kCalStepZero) {
        SensorPage page{};
        if (link.ReadSensorPage(page) == LR::Success)
            m_view.zeroCount = QString::number(page.ZeroCount);
    }
}

bool LoggerCalibration::AdvanceCalibration(TComSGD& link, TimePoint now)
{
    const QString sep = QStringLiteral(" ... ");
    switch (m_state) {
    case 1:
        m_state = 2;
        return true;
    case 2:
        if (m_bits.verdict() == CalibrationBits::Verdict::Failed) {
            FinishByBits();
        } else if (m_bits.progressSeen()) {
            m_view.label = m_text(318) + QStringLiteral("....");
            m_view.reason = QStringLiteral("calibrating");
            m_start = now;
            m_state = 3;
        } else if (Elapsed(now) > kStartLimitSeconds) {
            SendCalibrationStep(link, kCalStepAbort, now);
            Finish(CalOutcome::TimedOut, m_text(320) + sep + m_text(46), CalibrationView::Tone::Bad,
                   QStringLiteral("the detector did not start the calibration within %1 s").arg(kStartLimitSeconds));
        }
        return false;
    case 3: {
        const double elapsed = Elapsed(now);
        m_view.gauge = int(std::lround(std::min(elapsed, double(m_view.gaugeMax))));
        m_view.progress = QStringLiteral("(%1)").arg(std::lround(elapsed));
        if (m_bits.verdict() != CalibrationBits::Verdict::Running) {
            const bool passed = FinishByBits();
            if (passed)
                ShowCalibrationValues(link);
        } else if (elapsed > kRunLimitSeconds) {
            SendCalibrationStep(link, kCalStepAbort, now);
            Finish(CalOutcome::TimedOut, m_text(321) + sep + m_text(46), CalibrationView::Tone::Bad,
                   QStringLiteral("the calibration did not end within %1 s").arg(kRunLimitSeconds));
        }
        return false;
    }
    case 4:
        m_view.stepButtonsEnabled = true;
        return false;
    default:
        return false;
    }
}

bool LoggerCalibration::FinishByBits()
{
    const QString sep = QStringLiteral(" ... ");
    if (m_bits.verdict() == CalibrationBits::Verdict::Passed) {
        Finish(CalOutcome::Passed, m_text(24) + sep + m_text(35), CalibrationView::Tone::Good,
               QStringLiteral("the detector reported the calibration as passed"));
    } else {
        Finish(CalOutcome::Failed, m_text(24) + sep + m_text(36), CalibrationView::Tone::Bad,
               m_bits.failBitSeen()
                   ? QStringLiteral("the detector reported the calibration as failed")
                   : QStringLiteral("the detector stopped answering while it calibrated; the outcome is unknown"));
    }
    m_view.gauge = 100;
    return m_view.outcome == CalOutcome::Passed;
}

bool LoggerCalibration::Watching() const { return m_state >= 1 && m_state <= 3; }

void LoggerCalibration::OnReading(const SensorValue& sensor)
{
    if (Watching())
        m_bits.Reading(sensor.Status);
}

void LoggerCalibration::OnReadFailed()
{
    if (Watching())
        m_bits.Lost();
}

void LoggerCalibration::ShowCalibrationValues(TComSGD& link)
{
    SensorPage page{};
    if (ReadPage(link, page))
        ShowValues(page);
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
        TimePoint nextRead = TimePoint::min();  // the first pass reads at once
        GasReading reading;
        end.lastResult = link.LastExchange();  // the wake-up's
        bool linkUp = end.lastResult == LR::Success;

        while (!ctx.Cancelled()) {
            if (IsFatalLoggerResult(end.lastResult)) {
                end.fatal = true;
                break;
            }
            TimePoint now = clock.Now();
            const std::uint8_t request = control.calRequest.exchange(CalRequestNone, std::memory_order_acq_rel);
            if (const std::uint8_t step = CalStepForRequest(request)) {
                calibration.SendCalibrationStep(link, step, now);
                postCalibration();
            }
            if (calibration.AdvanceCalibration(link, clock.Now()))
                nextRead = TimePoint::min();
            postCalibration();

            now = clock.Now();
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
                        calibration.OnReadFailed();
                    }
                    // Readings keep to whole seconds after the first; a late
                    // pass starts the count again from its own time.
                    if (nextRead != TimePoint::min() && nextRead + kReadInterval > taken)
                        nextRead += kReadInterval;
                    else
                        nextRead = taken + kReadInterval;
                } else {
                    end.lastResult = link.WakeUp(kWakeUpSeconds);
                    if (end.lastResult == LR::Success) {
                        linkUp = true;
                        nextRead = TimePoint::min();
                    } else {
                        nextRead = clock.Now() + kWakeRetryInterval;
                    }
                }
            }
            if (nextRead == TimePoint::min() || ctx.Cancelled())
                continue;
            if (!IsFatalLoggerResult(end.lastResult))
                clock.WaitUntil(ctx, nextRead);
        }
        return end.lastResult;
    }, &ctx);
    // No port to go on with: the run ends as lost, unless it was stopped.
    if (!ran) {
        end.lastResult = connected;
        end.fatal = !ctx.Cancelled();
    }
    return end;
}
