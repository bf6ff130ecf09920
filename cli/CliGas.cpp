#include "CliGas.h"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "BumpTestRun.h"
#include "CalibrationRecord.h"
#include "CliOut.h"
#include "ConnectionGuard.h"
#include "DeviceUtils.h"
#include "CliRun.h"
#include "CliTexts.h"
#include "RecordJson.h"
#include "GasLogger.h"
#include "HistorySession.h"
#include "Languages.h"
#include "MessageTable.h"
#include "PlatformError.h"
#include "Settings.h"
#include "TestGasCylinder.h"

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
                  {QStringLiteral("Outcome"), CalOutcomeWord(last.outcome)},
                  {QStringLiteral("Interrupted"), interrupted},
                  {QStringLiteral("Reason"), last.reason},
                  {QStringLiteral("Before"), CalibrationValuesJson(before)}};
    o.insert(QStringLiteral("After"), passed ? QJsonValue(CalibrationValuesJson(last)) : QJsonValue(QJsonValue::Null));
    return o;
}

// --- the test gas cylinder of calibrate and bump ---------------------------------

struct CliCylinder {
    TestGasCylinder cylinder;
    QString unit;  // the sensor type's unit; empty when the type is unknown
};

// The cylinder for the detector's sensor type: the one remembered in the
// settings file, its concentration the given one (calibrate: the detector's
// span gas) or, when none, the remembered span gas; --lot and --expiry take
// the place of what was remembered and are remembered from then on.
CliCylinder TakeCylinder(const CliArgs& args, const SensorPage& page, std::optional<std::int16_t> concentration)
{
    CliCylinder c;
    const int type = FindSensorType(page.SensorCode);
    if (type < 0) {
        c.cylinder.concentration = concentration.value_or(page.SpanGas);
        c.cylinder.lot = args.lot;
        c.cylinder.expiry = args.expiry;
        return c;
    }
    const RSensorType& sensorType = SensorTypes[std::size_t(type)];
    c.unit = sensorType.Units;
    c.cylinder = RememberedCylinder(sensorType.Name, page.SpanGas);
    if (concentration)
        c.cylinder.concentration = *concentration;
    if (!args.lot.isEmpty() || args.expiry.isValid()) {
        if (!args.lot.isEmpty())
            c.cylinder.lot = args.lot;
        if (args.expiry.isValid())
            c.cylinder.expiry = args.expiry;
        StoreCylinderSettings(sensorType.Name, {c.cylinder.lot, c.cylinder.expiry});
    }
    return c;
}

// The refusal of a cylinder that is not usable, as one line: what is wrong
// and what to give. Empty when it may be used.
QString CylinderRefusal(const CliArgs& args, const TestGasCylinder& cylinder)
{
    if (args.expiredGasOk)
        return {};
    switch (CheckCylinder(cylinder, QDate::currentDate())) {
    case CylinderState::Usable:
        return {};
    case CylinderState::Expired:
        return QStringLiteral("the test gas cylinder expired on %1; give the new cylinder's --lot and --expiry, or "
                              "--expired-gas-ok to use it all the same")
            .arg(CylinderExpiryText(cylinder.expiry));
    case CylinderState::ExpiryUnknown:
        break;
    }
    return QStringLiteral("the expiry date of the test gas cylinder is not known; give --lot LOT --expiry "
                          "YYYY-MM-DD (remembered for the sensor type), or --expired-gas-ok to use it all the same");
}

QString WithUnit(const QString& value, const QString& unit)
{
    return unit.isEmpty() ? value : value + QLatin1Char(' ') + unit;
}

// "Test gas cylinder: 25.0 ppm, Lot number L-2291, Expiry date 2026-03-31"
QString CylinderLine(const CliCylinder& c)
{
    const QString none = QStringLiteral("-");
    const QString expiry = CylinderExpiryText(c.cylinder.expiry);
    return MessageText(574) + QStringLiteral(": ") + WithUnit(FormatScaled(c.cylinder.concentration, 1), c.unit)
           + QStringLiteral(", ") + MessageText(576) + QLatin1Char(' ')
           + (c.cylinder.lot.isEmpty() ? none : EscapeControlCharacters(c.cylinder.lot)) + QStringLiteral(", ")
           + MessageText(577) + QLatin1Char(' ') + (expiry.isEmpty() ? none : expiry);
}

QJsonObject CylinderJson(const CliCylinder& c)
{
    const QString expiry = CylinderExpiryText(c.cylinder.expiry);
    return {{QStringLiteral("Concentration"), c.cylinder.concentration / 10.0},
            {QStringLiteral("Unit"), c.unit},
            {QStringLiteral("Lot"), c.cylinder.lot.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(c.cylinder.lot)},
            {QStringLiteral("Expiry"), expiry.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(expiry)},
            {QStringLiteral("Usable"), CheckCylinder(c.cylinder, QDate::currentDate()) == CylinderState::Usable}};
}

// --- the records of calibrate and bump -------------------------------------------

// A record submitted to the history of this run.
struct CliCalibrationRecord {
    HistoryRecord record;
    bool recorded = false;     // a history session took it
    bool nearMinimum = false;  // the sensor is within 10 % of its minimum
};

CliCalibrationRecord RecordCalibration(const CliArgs& args, const LoggerCalibrationEnded& ended,
                                       const LoggerStartData& start, const std::optional<TestGasCylinder>& cylinder)
{
    CalibrationRun run = CalibrationRunOf(ended, HistorySnapshot::Of(&start.info, &start.settings, &start.sensor), cylinder);
    run.simulated = args.simulate;
    run.technician = LoadCertificateSettings().technician;
    CliCalibrationRecord r{MakeCalibrationRecord(run), HistorySession::Recorder() != nullptr, SensorNearMinimum(run)};
    HistorySession::Submit(r.record);
    return r;
}

// The history's id of the record and the certificate number, when recorded,
// and the note on a sensor near the end of its life.
void PrintRecordLines(QTextStream& out, const CliCalibrationRecord& r)
{
    if (r.nearMinimum)
        CliOut::PrintLine(out, NearMinimumText(MessageText));
    if (!r.recorded)
        return;
    CliOut::PrintLine(out, QStringLiteral("Record: ") + r.record.id);
    if (!r.record.certificate.isEmpty())
        CliOut::PrintLine(out, MessageText(570) + QLatin1Char(' ') + r.record.certificate);
}

void AddRecordJson(QJsonObject& o, const CliCalibrationRecord& r)
{
    o.insert(QStringLiteral("NearMinimum"), r.nearMinimum);
    o.insert(QStringLiteral("Record"), r.recorded ? QJsonValue(r.record.id) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("Certificate"),
             r.recorded && !r.record.certificate.isEmpty() ? QJsonValue(r.record.certificate) : QJsonValue(QJsonValue::Null));
}

// --- bump ---------------------------------------------------------------------------

QJsonObject BumpJson(const BumpTestRun& run, const BumpTestSettings& settings, const CliCylinder& cylinder)
{
    const BumpTestResult& r = run.result;
    auto seconds = [](double s) { return std::round(s * 10.0) / 10.0; };
    return {{QStringLiteral("Passed"), r.passed()},
            {QStringLiteral("Verdict"), BumpVerdictWord(r.verdict)},
            {QStringLiteral("Failure"), r.failure == BumpFailure::None ? QJsonValue(QJsonValue::Null)
                                                                       : QJsonValue(BumpFailureWord(r.failure))},
            {QStringLiteral("Reason"), BumpDetailText(r, MessageText)},
            {QStringLiteral("Peak"), r.peakValid && r.peakRaw != kSensorOverRange ? QJsonValue(r.peak())
                                                                                : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("Unit"), cylinder.unit},
            {QStringLiteral("SecondsToAlarm"),
             r.secondsToAlarm >= 0 ? QJsonValue(seconds(r.secondsToAlarm)) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("Seconds"), seconds(r.seconds)},
            {QStringLiteral("LowAlarm"), run.page.LowAlarm / 10.0},
            {QStringLiteral("Limit"), settings.limitSeconds},
            {QStringLiteral("Cylinder"), CylinderJson(cylinder)}};
}

// A line of the test's progress: the phase when it changes, then the
// readings, "  12.5 ppm  peak 30.0 ppm  LOW  5/60 s".
class BumpProgress {
public:
    BumpProgress(const CliArgs& args, QTextStream& err) : m_args(args), m_err(err) {}
    void Show(const BumpTestView& v)
    {
        if (v.phase != BumpPhase::Apply && v.phase != BumpPhase::Remove)
            return;
        if (v.instruction != m_instruction) {
            m_instruction = v.instruction;
            CliOut::Note(m_args, m_err, v.instruction);
        }
        if (v.value.isEmpty())
            return;
        QString line = QStringLiteral("  %1  %2 %3").arg(v.value, MessageText(431), v.peak);
        if (v.alarm)
            line += QStringLiteral("  ") + MessageText(41);
        line += QStringLiteral("  %1/%2 %3").arg(v.elapsed).arg(v.limit).arg(MessageText(9));
        if (line != m_line) {
            m_line = line;
            CliOut::Note(m_args, m_err, line);
        }
    }

private:
    const CliArgs& m_args;
    QTextStream& m_err;
    QString m_instruction;
    QString m_line;
};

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

    // A span or full calibration puts the test gas on the sensor: its
    // cylinder is named, and refused when it may not be used, before any
    // step is sent.
    const bool takesTestGas = args.calibration != CliCalibration::Zero;
    std::optional<CliCylinder> cylinder;
    if (takesTestGas) {
        cylinder = TakeCylinder(args, start.sensor, start.sensor.SpanGas);
        const QString refusal = CylinderRefusal(args, cylinder->cylinder);
        if (!refusal.isEmpty())
            return CliOut::UsageError(err, args, refusal);
        if (!args.json)
            CliOut::PrintLine(out, CylinderLine(*cylinder));
    }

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
    std::optional<LoggerCalibrationEnded> ended;
    QString lastLine;
    ctx.onSample = [&](const QVariant& sample) {
        // The step's end with the sensor page read after it: the run has
        // done what it was for.
        if (sample.canConvert<LoggerCalibrationEnded>()) {
            ended = sample.value<LoggerCalibrationEnded>();
            ctx.RequestCancel();
            return;
        }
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
    };

    SystemLoggerClock clock;
    const LoggerRunEnd end = RunAcquisition(link, ctx, control, calibration, clock);
    const bool interrupted = session.interruptStatus() != 0;
    const bool passed = !end.fatal && last.outcome == CalOutcome::Passed;
    // Every calibration that came to an outcome is recorded, passed or not.
    const std::optional<CliCalibrationRecord> record =
        ended ? std::optional(RecordCalibration(args, *ended, start, cylinder ? std::optional(cylinder->cylinder) : std::nullopt))
              : std::nullopt;
    if (args.json) {
        QJsonObject o = CalibrationJson(args.calibration, before, last, passed, interrupted);
        o.insert(QStringLiteral("Cylinder"), cylinder ? QJsonValue(CylinderJson(*cylinder)) : QJsonValue(QJsonValue::Null));
        if (record)
            AddRecordJson(o, *record);
        CliOut::PrintJson(out, QJsonDocument(o));
    }
    if (end.fatal)
        return Failed(out, err, FatalLine(end.lastResult));
    if (passed && !args.json) {
        CliOut::PrintLine(out, QStringLiteral("After: ") + values(last));
        CliOut::PrintLine(out, QStringLiteral("Calibration passed: ") + last.reason);
    }
    if (record && !args.json)
        PrintRecordLines(out, *record);
    if (passed)
        return kExitOk;
    if (!IsFinalOutcome(last.outcome) || interrupted)
        return Failed(out, err, QStringLiteral("interrupted; the detector finishes a calibration in progress on its own"));
    return Failed(out, err, QStringLiteral("calibration not passed: %1").arg(last.reason));
}

int RunBump(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err)
{
    DirectOperationContext& ctx = session.ctx;
    LoggerStartData start;
    if (!StartRun(session, start, out, err))
        return StartFailed(session);

    // The cylinder is named, and refused when it may not be used, before the
    // test starts.
    const CliCylinder cylinder = TakeCylinder(args, start.sensor, std::nullopt);
    const QString refusal = CylinderRefusal(args, cylinder.cylinder);
    if (!refusal.isEmpty())
        return CliOut::UsageError(err, args, refusal);

    BumpTestSettings settings = LoadBumpTestSettings();
    if (args.limitSeconds > 0)
        settings.limitSeconds = args.limitSeconds;
    BumpProgress progress(args, err);
    ctx.onSample = [&](const QVariant& sample) {
        if (sample.canConvert<BumpTestView>())
            progress.Show(sample.value<BumpTestView>());
    };
    SystemLoggerClock clock;
    BumpTestRun run;
    const QDateTime started = QDateTime::currentDateTimeUtc();
    const LinkResult r = RunDeviceOperation(session.link, Operations::BumpTest, [&](TComSGD& l) {
        run = RunBumpTest(l, ctx, settings, clock);
        return run.linkResult;
    }, &ctx);

    const BumpTestResult& result = run.result;
    if (result.verdict == BumpVerdict::None)
        return Failed(out, err, LinkResultLine(r));
    // Every bump test that came to a verdict is recorded, passed or not.
    BumpTestRecordRun record;
    record.started = started;
    record.ended = QDateTime::currentDateTimeUtc();
    record.before = HistorySnapshot::Of(&start.info, &start.settings, &run.page);
    record.simulated = args.simulate;
    record.cylinder = cylinder.cylinder;
    record.unit = cylinder.unit;
    record.limitSeconds = settings.limitSeconds;
    record.result = result;
    record.linkResult = r;
    record.reason = BumpVerdictText(result, MessageText);
    const HistoryRecord submitted = MakeBumpTestRecord(record);
    const bool recorded = HistorySession::Recorder() != nullptr;
    HistorySession::Submit(submitted);
    if (args.json) {
        QJsonObject o = BumpJson(run, settings, cylinder);
        o.insert(QStringLiteral("Record"), recorded ? QJsonValue(submitted.id) : QJsonValue(QJsonValue::Null));
        CliOut::PrintJson(out, QJsonDocument(o));
    } else {
        CliOut::PrintLine(out, BumpVerdictText(result, MessageText));
        const QString detail = BumpDetailText(result, MessageText);
        if (!detail.isEmpty())
            CliOut::PrintLine(out, detail);
        if (result.peakValid) {
            const QString peak = result.peakRaw == kSensorOverRange
                                     ? QStringLiteral("OL")
                                     : WithUnit(FormatScaled(result.peakRaw, result.peakDecimals), cylinder.unit);
            CliOut::PrintLine(out, MessageText(431) + QStringLiteral(": ") + peak);
        }
        CliOut::PrintLine(out, CylinderLine(cylinder));
        if (recorded)
            CliOut::PrintLine(out, QStringLiteral("Record: ") + submitted.id);
    }
    if (result.passed())
        return kExitOk;
    if (session.interruptStatus() != 0)
        return Failed(out, err, LinkResultLine(LR::Cancelled));
    if (result.failure == BumpFailure::LinkLost)
        return Failed(out, err, QStringLiteral("bump test not completed: %1").arg(LinkResultLine(r)));
    return Failed(out, err, QStringLiteral("bump test not passed: %1").arg(BumpDetailText(result, MessageText)));
}
