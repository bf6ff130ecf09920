/*
 * Runs the sensor tools' steps as lambdas handed to InOwnConnection, so each step gets its own
 * connection and a thrown error comes back as an ordinary result. Lambdas leave pages and flags in
 * captured variables, which the sequence reads once the connection is over. In a calibration,
 * SensorCalWatch decides what happens next: the loop passes it requests and the time, carries out
 * the action it names, reports the outcome back and publishes the view when it changed. The span
 * gas functions use the same wrapper for a write followed by a read-back.
 */
#include "SensorCalSequences.h"

#include <exception>

#include "CommandCodes.h"
#include "ConnectionGuard.h"
#include "MessageTable.h"
#include "PlatformError.h"
#include "Sequences.h"
#include "Settings.h"

namespace {

using Clock = std::chrono::steady_clock;

// The leading bytes of the sensor page that hold the span gas.
constexpr std::uint8_t kSpanGasExtent = 22;

const QString kCR = QStringLiteral("\r");

QString T(int n) { return MessageText(n); }

// An empty platformError leaves the text as it is, so no stray line break ends the message.
QString WithPlatformError(const QString& text, const QString& platformError)
{
    return platformError.isEmpty() ? text : text + kCR + platformError;
}

// One connection around commands. A platform error (the port cannot be
// opened, or fails) is the result 161; its line goes to platformError when
// given.
LinkResult InOwnConnection(TComSGD& link, const DeviceOperation& op, OperationContext& ctx,
                           const std::function<LinkResult(TComSGD&)>& commands, QString* platformError = nullptr)
{
    // PlatformError is caught first so that PlatformErrorLine formats it; any other standard
    // exception gives its trimmed what() text and the same result.
    try {
        return RunDeviceOperation(link, op, commands, &ctx);
    } catch (const PlatformError& e) {
        if (platformError)
            *platformError = PlatformErrorLine(e);
    } catch (const std::exception& e) {
        if (platformError)
            *platformError = QString::fromLocal8Bit(e.what()).trimmed();
    }
    return LR::PortError;
}

}  // namespace

CalibrationCheck CheckDetectorForCalibration(TComSGD& link, OperationContext& ctx, std::uint8_t openedSensorCode,
                                             std::int16_t spanGasSetting)
{
    CalibrationCheck check;
    check.result = InOwnConnection(
        link, Operations::SensorCalCheck, ctx,
        [&](TComSGD& l) {
            LinkResult r = IdentifyDevice(l, check.info);
            if (r == LR::Success)
                r = l.ReadSensorPage(check.page);
            if (r != LR::Success)
                return r;
            // A different sensor leaves the result at Success and writes nothing, so callers must
            // test sensorChanged as well as the result.
            check.sensorChanged = check.page.SensorCode != openedSensorCode;
            if (!check.sensorChanged && check.page.SpanGas != spanGasSetting) {
                // The write goes through a copy so that check.page keeps what was read: with 200
                // in the detector and a setting of 250, 250 is sent and check.page still says 200.
                SensorPage changed = check.page;
                changed.SpanGas = spanGasSetting;
                r = l.WriteSensorPage(EncodeSensorPage(changed), kSpanGasExtent);
            }
            return r;
        },
        &check.platformError);
    return check;
}

SensorPageRead ReadSensorPageAfterCalibration(TComSGD& link, OperationContext& ctx)
{
    SensorPageRead read;
    // The retries run inside one connection. They repeat a read that returned a failure; a port
    // that cannot be opened, or an exception from a read, ends the attempt at once.
    read.result = InOwnConnection(
        link, Operations::SensorCalReadBack, ctx,
        [&](TComSGD& l) { return TryThreeTimes([&] { return l.ReadSensorPage(read.page); }); }, &read.platformError);
    return read;
}

std::optional<SensorToolMessage> CalibrationCheckMessage(const CalibrationCheck& check)
{
    // The wrong model has to be tested before the general failure, which would otherwise catch it
    // and show the other text.
    if (check.result == LR::WrongModel)
        return SensorToolMessage{T(403), T(474)};
    if (check.result != LR::Success)
        return SensorToolMessage{T(403), WithPlatformError(T(467) + kCR + T(488), check.platformError)};
    if (check.sensorChanged)
        return SensorToolMessage{T(403), T(496)};
    return std::nullopt;
}

SensorCalOutcome RunSensorCalibration(TComSGD& link, OperationContext& ctx, const SensorCalSetup& setup,
                                      const SensorCalRequests& requests,
                                      const std::function<void(const SensorToolMessage&)>& showMessage)
{
    SensorCalWatch watch(setup);
    SensorCalView shown;
    bool published = false;
    // Posts the view only when it differs from the last one posted. The published flag lets the
    // first call through even if the view still equals a default SensorCalView.
    auto publish = [&] {
        const SensorCalView& v = watch.view();
        if (published && v == shown)
            return;
        published = true;
        shown = v;
        ctx.PostSample(QVariant::fromValue(shown));
        ctx.ReportProgress(shown.elapsedSeconds, shown.gaugeMax);
    };
    auto message = [&](const SensorToolMessage& m) {
        if (showMessage)
            ctx.Ask([&] { showMessage(m); });
    };
    auto unreachable = [&](const QString& platformError) {
        message({T(462), WithPlatformError(T(463), platformError)});
        watch.StartUnreached();
    };

    watch.Begin(Clock::now());
    publish();

    // The start step. Only the commands know that the connection was made.
    QString error;
    // The result alone cannot tell a port that never opened from one that failed during the
    // command, as both give PortError. The flag is set on entry to the commands and separates the
    // two.
    bool connected = false;
    LinkResult r = InOwnConnection(
        link, Operations::SensorCalStep, ctx,
        [&](TComSGD& l) {
            connected = true;
            return l.RunCalibrationStep(Cmd::CalibrateFull);
        },
        &error);
    if (!connected) {
        unreachable(error);
    } else if (r == LR::Success) {
        watch.StartAccepted();
    } else if (r == LR::Error) {
        watch.StartRefused();
    } else {
        // No usable answer: the step may or may not have been taken. The
        // detector's fail bit decides whether there is anything to watch.
        SensorValue reading{};
        // Both are reset so that the poll is judged by its own connection and not by what the
        // start step left behind.
        connected = false;
        error.clear();
        r = InOwnConnection(
            link, Operations::SensorCalPoll, ctx,
            [&](TComSGD& l) {
                connected = true;
                return l.ReadSensorValue(reading, 0);
            },
            &error);
        if (!connected)
            unreachable(error);
        else if (r != LR::Success)
            message({T(498), T(497) + QStringLiteral(" ... ") + T(467)});
        else
            watch.StartChecked(reading);
        // Covers a connection that was made but gave no reading. The connected test keeps
        // StartUnreached from being called a second time after unreachable, which has already
        // called it.
        if (connected && r != LR::Success)
            watch.StartUnreached();
    }
    publish();

    // Each pass hands over pending requests, asks for one action and performs it. The request
    // flags are never cleared here, so a set flag is passed on again in later passes. Close is
    // tested first and therefore wins when both are set.
    while (watch.running()) {
        if (requests.close.load())
            watch.RequestClose();
        else if (requests.cancel.load() || ctx.Cancelled())
            watch.RequestCancel();

        const SensorCalWatch::Next next = watch.Advance(Clock::now());
        publish();
        switch (next.action) {
        // This break leaves only the switch; the loop ends through watch.running(). The final view
        // has already been published above.
        case SensorCalWatch::Action::Finished:
            break;
        case SensorCalWatch::Action::Wait:
            ctx.WaitUntil(next.until);
            break;
        case SensorCalWatch::Action::Poll: {
            SensorValue reading{};
            bool readOk = false;
            // The returned result is not needed: readOk stays false if the connection fails or the
            // read throws, and PollDone then learns of a failed poll. The clock is read again
            // afterwards because the connection itself takes time.
            InOwnConnection(link, Operations::SensorCalPoll, ctx, [&](TComSGD& l) {
                const LinkResult pr = l.ReadSensorValue(reading, 0);
                readOk = pr == LR::Success;
                return pr;
            });
            watch.PollDone(Clock::now(), readOk, reading);
            publish();
            break;
        }
        case SensorCalWatch::Action::Abort:
            // Sent once; its own failures are not reported.
            InOwnConnection(link, Operations::SensorCalStep, ctx,
                            [](TComSGD& l) { return l.RunCalibrationStep(Cmd::CalibrateAbort); });
            // Reached whether or not the command got through, since the result above is dropped.
            watch.AbortDone();
            publish();
            break;
        }
    }
    return {watch.view().verdict, watch.closeRequested()};
}

SpanGasChange ChangeSpanGas(TComSGD& link, OperationContext& ctx, std::int16_t spanGasTenths)
{
    SpanGasChange change;
    change.result = InOwnConnection(
        link, Operations::SpanGasChange, ctx,
        [&](TComSGD& l) {
            SensorPage page{};
            const LinkResult r = l.ReadSensorPage(page);
            if (r != LR::Success)
                return r;
            // The old value must be saved before the next line overwrites it. If the write then
            // fails, oldSpanGas is set but readBack stays empty.
            change.oldSpanGas = page.SpanGas;
            page.SpanGas = spanGasTenths;
            return l.WriteSensorPage(EncodeSensorPage(page), kSpanGasExtent);
        },
        &change.platformError);
    // The detector stores the page before it is read back.
    ctx.WaitFor(std::chrono::milliseconds(1000));
    // The read-back result replaces that of the write, so a failed read-back makes the whole
    // change count as failed although the detector took the page.
    if (change.result == LR::Success)
        change.result = InOwnConnection(link, Operations::SpanGasReadBack, ctx,
                                        [&](TComSGD& l) { return l.ReadSensorPage(change.readBack); },
                                        &change.platformError);
    return change;
}

// No text is kept for a platform error here; the caller gets only the result.
LinkResult ReadHeldSensorPage(TComSGD& link, OperationContext& ctx, SensorPage& page)
{
    return InOwnConnection(link, Operations::SpanGasRead, ctx, [&](TComSGD& l) { return l.ReadSensorPage(page); });
}

QString SpanGasChangeText(const SpanGasChange& change)
{
    // A negative index means an unknown sensor code and must not reach the table.
    const int type = FindSensorType(change.readBack.SensorCode);
    const QString name = type >= 0 ? SensorTypes[std::size_t(type)].Name : QStringLiteral("???");
    // Dividing by 10.0 keeps the tenth: 205 shows as 20.5, where integer division would give 20.
    return QStringLiteral("[") + name + QStringLiteral("] ") + QString::number(change.oldSpanGas / 10.0, 'f', 1) +
           QStringLiteral(" => ") + QString::number(change.readBack.SpanGas / 10.0, 'f', 1);
}
