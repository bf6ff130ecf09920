#include "CliGas.h"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CliOut.h"
#include "DeviceUtils.h"
#include "CliRun.h"
#include "CliTexts.h"
#include "RecordJson.h"
#include "GasLogger.h"
#include "Languages.h"
#include "MessageTable.h"
#include "PlatformError.h"
#include "Settings.h"

namespace {

using CliOut::Failed;

// The names of the sensor's status and alarm flags that are set.
QStringList Flags(const SensorValue& sensor)
{
    static const char* const kHistory[kHistoryFlagCount] = {"SelfTestFail", "CalFail", "BumpFail",
                                                            "CalDue",       "BumpDue", "CalInProgress"};
    static const char* const kAlarms[kAlarmFlagCount] = {"TWA", "STEL", "LOW", "HIGH", "MULTI"};
    QStringList flags;
    for (int i = 0; i < kHistoryFlagCount; ++i)
        if (HistoryFlag(sensor.Status, i))
            flags << QString::fromLatin1(kHistory[i]);
    for (int i = 0; i < kAlarmFlagCount; ++i)
        if (AlarmFlag(sensor.Alarms, i))
            flags << QString::fromLatin1(kAlarms[i]);
    return flags;
}

QString FlagsText(const SensorValue& sensor)
{
    const QStringList flags = Flags(sensor);
    return flags.isEmpty() ? QStringLiteral("-") : flags.join(QLatin1Char(','));
}

// A value as the display shows it, as a JSON number; null when it was not
// read or is over the range ("OL").
QJsonValue ShownNumber(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? QJsonValue(v) : QJsonValue(QJsonValue::Null);
}

// One reading as one line of JSON.
QString ReadingJsonLine(const GasReading& r)
{
    const ReadingView v = ComposeReadingView(r);
    const QJsonObject o{{QStringLiteral("Seconds"), std::round(r.seconds * 1000.0) / 1000.0},
                        {QStringLiteral("Time"), r.time.toString(Qt::ISODateWithMs)},
                        {QStringLiteral("Gas"), ShownNumber(v.sensorValue)},
                        {QStringLiteral("Peak"), r.sensor.Peak},
                        {QStringLiteral("Flags"), QJsonArray::fromStringList(Flags(r.sensor))},
                        {QStringLiteral("Battery"), ShownNumber(v.batteryValue)},
                        {QStringLiteral("Temperature"), ShownNumber(v.temperatureValue)}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString ReadingLine(const GasReading& r)
{
    const ReadingView v = ComposeReadingView(r);
    QString line = QStringLiteral("%1 s  gas %2  peak %3  flags %4")
                       .arg(QString::number(r.seconds, 'f', 1), 7)
                       .arg(v.sensorValue, v.sensorPeak, FlagsText(r.sensor));
    line += QStringLiteral("  battery %1").arg(v.batteryValue.isEmpty() ? QStringLiteral("-") : v.batteryValue);
    line += QStringLiteral("  temperature %1").arg(v.temperatureValue.isEmpty() ? QStringLiteral("-") : v.temperatureValue);
    return line;
}

// Ends the run once the given seconds have passed, also when no reading
// comes; the reading schedule normally ends it a moment before.
class RunTimer {
public:
    RunTimer(OperationContext& ctx, int seconds)
    {
        if (seconds <= 0)
            return;
        m_thread = std::thread([this, &ctx, seconds] {
            std::unique_lock<std::mutex> lock(m_mutex);
            const auto limit = std::chrono::milliseconds(std::int64_t(seconds) * 1000 + 500);
            if (!m_cond.wait_for(lock, limit, [this] { return m_done; }))
                ctx.RequestCancel();
        });
    }
    ~RunTimer()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cond.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_done = false;
    std::thread m_thread;
};

QString FatalLine(LinkResult r)
{
    return QStringLiteral("the run was stopped: %1").arg(LinkResultLine(r));
}

QString LostLine(LinkResult r)
{
    return QStringLiteral("the detector stopped answering and did not answer the wake-ups up to the end of the run: %1")
        .arg(LinkResultLine(r));
}

// A signal came before the run had anything to show: the status it asks for.
int Interrupted(CliSession& session, QTextStream& out, QTextStream& err)
{
    Failed(out, err, LinkResultLine(LR::Cancelled));
    return session.interruptStatus();
}

// The texts and the start reads of a run; false, with the reason said, when
// the detector could not be read.
// A signal during them ends them after the step in flight.
bool StartRun(CliSession& session, LoggerStartData& start, QTextStream& out, QTextStream& err)
{
    LoadCliTexts();
    LinkResult r = ReadLoggerStart(session.link, session.ctx, start);
    if (r == LR::Success && session.ctx.Cancelled())
        r = LR::Cancelled;
    if (r == LR::Success)
        return true;
    Failed(out, err, LinkResultLine(r));
    return false;
}

// The status of start reads that failed: a signal's, or a failed operation's.
int StartFailed(const CliSession& session)
{
    return session.interruptStatus() != 0 ? session.interruptStatus() : kExitFailed;
}

const char* OutcomeWord(CalOutcome outcome)
{
    switch (outcome) {
    case CalOutcome::None: return "none";
    case CalOutcome::Started: return "started";
    case CalOutcome::Passed: return "passed";
    case CalOutcome::Aborted: return "aborted";
    case CalOutcome::Failed: return "failed";
    case CalOutcome::TimedOut: return "timed-out";
    case CalOutcome::NotDone: return "not-done";
    }
    return "none";
}

QJsonObject CalibrationValuesJson(const CalibrationView& v)
{
    return {{QStringLiteral("SpanGas"), ShownNumber(v.spanGas)},
            {QStringLiteral("ZeroCount"), ShownNumber(v.zeroCount)},
            {QStringLiteral("SpanCount"), ShownNumber(v.spanCount)}};
}

// calibrate --json: the step, how it ended, and the values before and (once
// passed) after.
QJsonObject CalibrationJson(CliCalibration kind, const CalibrationView& before, const CalibrationView& last,
                            bool passed, bool interrupted)
{
    const char* step = kind == CliCalibration::Zero ? "zero" : kind == CliCalibration::Span ? "span" : "full";
    QJsonObject o{{QStringLiteral("Calibration"), QLatin1String(step)},
                  {QStringLiteral("Passed"), passed},
                  {QStringLiteral("Outcome"), QLatin1String(OutcomeWord(last.outcome))},
                  {QStringLiteral("Interrupted"), interrupted},
                  {QStringLiteral("Reason"), last.reason},
                  {QStringLiteral("Before"), CalibrationValuesJson(before)}};
    o.insert(QStringLiteral("After"), passed ? QJsonValue(CalibrationValuesJson(last)) : QJsonValue(QJsonValue::Null));
    return o;
}

}  // namespace

int RunGasLog(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err)
{
    TComSGD& link = session.link;
    DirectOperationContext& ctx = session.ctx;
    LoggerStartData start;
    if (!StartRun(session, start, out, err))
        return StartFailed(session);

    // "-o -": the CSV is standard output, and the lines for the user go to
    // standard error beside it.
    const bool csvToStandardOutput = args.outputPath == QLatin1String("-");
    // A line of the run: standard output, or beside the CSV a note; false
    // when standard output takes no more.
    auto show = [&](const QString& line) {
        if (!csvToStandardOutput)
            return CliOut::PrintLine(out, line);
        CliOut::Note(args, err, line);
        return true;
    };
    std::unique_ptr<GasLogCsvFile> csv;
    // Said once (the file takes nothing after its first failure); the
    // readings go on without the file, and the exit status says it was not
    // written. Into standard output nothing else is worth reading: the run
    // ends there.
    auto csvFailure = [&](const FileError& e) {
        err << "lumaro-cli: the CSV file cannot be written, readings go on without it: "
            << EscapeControlCharacters(e.where() + QStringLiteral(": ") + PlatformErrorReason(e)) << '\n';
        err.flush();
        if (csvToStandardOutput)
            ctx.RequestCancel();
    };
    if (!args.outputPath.isEmpty()) {
        csv = std::make_unique<GasLogCsvFile>(csvToStandardOutput ? GasLogCsvFile::ToStandardOutput()
                                                                  : GasLogCsvFile(args.outputPath));
        QList<QByteArray> header;
        for (const QString& line : GasLogCsvHeader(start.settings, MessageText))
            header << EncodeForFiles(line);
        out.flush();
        try {
            csv->WriteHeader(header);
        } catch (const FileError& e) {
            csvFailure(e);
        }
    }

    // With --json every line of standard output is a reading; the detector
    // is named on standard error.
    const QString detector = QStringLiteral("Detector %1, firmware %2")
                                 .arg(ShownRecordText(start.info.SerialNumber, sizeof start.info.SerialNumber),
                                      FormatFirmwareVersion(start.info.FirmwareVersion));
    if (args.json)
        CliOut::Note(args, err, detector);
    else
        show(detector);

    LoggerControl control;
    control.readBattery = !args.noBattery;
    control.readTemperature = !args.noTemperature;
    LoggerCalibration calibration;
    calibration.Reset(start.sensor);
    int readings = 0;
    ctx.onSample = [&](const QVariant& sample) {
        if (!sample.canConvert<GasReading>())
            return;
        const GasReading reading = sample.value<GasReading>();
        ++readings;
        // Nobody reads the lines any more (a closed pipe): the run ends.
        if (!show(args.json ? ReadingJsonLine(reading) : ReadingLine(reading)))
            ctx.RequestCancel();
        if (csv && !csv->failed()) {
            try {
                csv->AppendLine(EncodeForFiles(GasLogCsvRow(reading)));
            } catch (const FileError& e) {
                csvFailure(e);
            }
        }
        if (args.seconds > 0 && reading.seconds + 0.5 >= args.seconds - 1)
            ctx.RequestCancel();
    };

    SystemLoggerClock clock;
    LoggerRunEnd end;
    {
        RunTimer timer(ctx, args.seconds);
        end = RunAcquisition(link, ctx, control, calibration, clock);
    }
    if (end.fatal)
        return Failed(out, err, FatalLine(end.lastResult));
    if (end.lostWith != LR::Success)
        return Failed(out, err, LostLine(end.lostWith));
    if (readings == 0 && session.interruptStatus() != 0)
        return Interrupted(session, out, err);
    if (csv && csv->failed())
        return kExitFailed;
    return kExitOk;
}

int RunCalibrate(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err)
{
    TComSGD& link = session.link;
    DirectOperationContext& ctx = session.ctx;
    LoggerStartData start;
    if (!StartRun(session, start, out, err))
        return StartFailed(session);

    LoggerControl control;
    const std::uint8_t request = args.calibration == CliCalibration::Zero   ? CalRequestZero
                                 : args.calibration == CliCalibration::Span ? CalRequestSpan
                                                                            : CalRequestFull;
    // Taken on the first pass of the run, before its first reading.
    control.calRequest = request;
    LoggerCalibration calibration;
    calibration.Reset(start.sensor);
    auto values = [](const CalibrationView& v) {
        return QStringLiteral("span gas %1, zero %2, span %3").arg(v.spanGas, v.zeroCount, v.spanCount);
    };
    const CalibrationView before = calibration.view();
    if (!args.json)
        CliOut::PrintLine(out, QStringLiteral("Before: ") + values(before));

    CalibrationView last = calibration.view();
    QString lastLine;
    ctx.onSample = [&](const QVariant& sample) {
        if (!sample.canConvert<CalibrationView>())
            return;
        last = sample.value<CalibrationView>();
        QString line = last.label;
        if (last.outcome == CalOutcome::Started && last.label.isEmpty())
            line.clear();
        if (!line.isEmpty() && last.outcome == CalOutcome::Started && last.gauge > 0)
            line += QLatin1Char(' ') + last.progress;
        if (!line.isEmpty() && line != lastLine) {
            CliOut::Note(args, err, line);
            lastLine = line;
        }
        if (IsFinalOutcome(last.outcome))
            ctx.RequestCancel();
    };

    SystemLoggerClock clock;
    const LoggerRunEnd end = RunAcquisition(link, ctx, control, calibration, clock);
    const bool interrupted = session.interruptStatus() != 0;
    const bool passed = !end.fatal && last.outcome == CalOutcome::Passed;
    if (args.json)
        CliOut::PrintJson(out, QJsonDocument(CalibrationJson(args.calibration, before, last, passed, interrupted)));
    if (end.fatal)
        return Failed(out, err, FatalLine(end.lastResult));
    if (passed) {
        if (!args.json) {
            CliOut::PrintLine(out, QStringLiteral("After: ") + values(last));
            CliOut::PrintLine(out, QStringLiteral("Calibration passed: ") + last.reason);
        }
        return kExitOk;
    }
    if (!IsFinalOutcome(last.outcome) || interrupted)
        return Failed(out, err, QStringLiteral("interrupted; the detector finishes a calibration in progress on its own"));
    return Failed(out, err, QStringLiteral("calibration not passed: %1").arg(last.reason));
}
