/*
 * Turns finished calibrations and bump tests into history records and reads them back.
 * CalibrationRunOf gathers a run from what the logger reports; MakeCalibrationRecord and
 * MakeBumpTestRecord store a run under named keys in the JSON values of a HistoryRecord.
 * CalibrationOf and BumpTestOf read those keys and return nothing for a record of another
 * operation. CalibrationPointsOf builds on CalibrationOf to give the sensor's counts over time.
 * Start and end times are converted to UTC, while the next due date is a local calendar date.
 */
#include "CalibrationRecord.h"

#include <algorithm>
#include <cmath>

#include <QJsonValue>

#include "DueList.h"
#include "GasLog.h"
#include "Settings.h"

namespace {

// Keys of HistoryRecord::values.
const QString kKind = QStringLiteral("Calibration");
// Writers and readers share these names. Changing the text of one makes records already stored
// read as empty, false or zero for that value.
const QString kPassed = QStringLiteral("Passed");
const QString kOutcome = QStringLiteral("Outcome");
const QString kReason = QStringLiteral("Reason");
const QString kSensorType = QStringLiteral("SensorType");
const QString kUnit = QStringLiteral("Unit");
const QString kCylinder = QStringLiteral("Cylinder");
const QString kConcentration = QStringLiteral("Concentration");
const QString kLot = QStringLiteral("Lot");
const QString kExpiry = QStringLiteral("Expiry");
const QString kBefore = QStringLiteral("Before");
const QString kAfter = QStringLiteral("After");
const QString kZeroCount = QStringLiteral("ZeroCount");
const QString kSpanCount = QStringLiteral("SpanCount");
const QString kMinSpanCount = QStringLiteral("MinSpanCount");
const QString kSpanGas = QStringLiteral("SpanGas");
const QString kTechnician = QStringLiteral("Technician");
const QString kNextDue = QStringLiteral("NextDue");
const QString kVerdict = QStringLiteral("Verdict");
const QString kFailure = QStringLiteral("Failure");
const QString kPeak = QStringLiteral("Peak");
const QString kSecondsToAlarm = QStringLiteral("SecondsToAlarm");
const QString kLimit = QStringLiteral("Limit");

// toString gives an empty text for null, so the readers get back what was stored without a special
// case.
QJsonValue TextOrNull(const QString& text) { return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text); }

QJsonObject CountsJson(const CalibrationCounts& c)
{
    return {{kZeroCount, c.zeroCount}, {kSpanCount, c.spanCount}, {kMinSpanCount, c.minSpanCount}, {kSpanGas, c.spanGas}};
}

std::optional<CalibrationCounts> CountsFrom(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    // A numeric span count is what makes the object usable; the other counts fall back to 0 when
    // they are missing.
    if (!o.value(kSpanCount).isDouble())
        return std::nullopt;
    CalibrationCounts c;
    c.zeroCount = o.value(kZeroCount).toInt();
    c.spanCount = o.value(kSpanCount).toInt();
    c.minSpanCount = o.value(kMinSpanCount).toInt();
    c.spanGas = o.value(kSpanGas).toInt();
    return c;
}

QJsonObject CylinderJson(const TestGasCylinder& c)
{
    return {{kConcentration, c.concentration}, {kLot, TextOrNull(c.lot)}, {kExpiry, TextOrNull(CylinderExpiryText(c.expiry))}};
}

std::optional<TestGasCylinder> CylinderFrom(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    TestGasCylinder c;
    c.concentration = std::int16_t(o.value(kConcentration).toInt());
    c.lot = o.value(kLot).toString();
    // A null or malformed date becomes an invalid one, which CheckCylinder treats as an unknown
    // expiry.
    c.expiry = ParseCylinderExpiry(o.value(kExpiry).toString());
    return c;
}

QDateTime Utc(const QDateTime& t) { return t.isValid() ? t.toUTC() : t; }

// The sensor type's name and unit for a sensor code; empty when unknown.
std::pair<QString, QString> SensorTypeOf(std::uint8_t code)
{
    const int type = FindSensorType(code);
    if (type < 0)
        return {};
    const RSensorType& t = SensorTypes[std::size_t(type)];
    return {t.Name, t.Units};
}

// A record of the operation with the detector of the snapshot before.
HistoryRecord RecordOf(const QString& operation, const QDateTime& started, const QDateTime& ended,
                       const HistorySnapshot& before, bool simulated)
{
    HistoryRecord r = NewHistoryRecord(operation);
    // Without a valid end the record keeps the time that NewHistoryRecord gave it.
    if (ended.isValid())
        r.time = Utc(ended);
    r.started = Utc(started);
    r.before = before;
    r.detector = DetectorFrom(before, simulated);
    return r;
}

}  // namespace

CalibrationCounts CalibrationCounts::Of(const SensorPage& page)
{
    // The values are taken as the page stores them, so the span gas stays in tenths.
    return {page.ZeroCount, page.SpanCount, page.MinSpanCount, page.SpanGas};
}

CalibrationRun CalibrationRunOf(const LoggerCalibrationEnded& ended, const HistorySnapshot& before,
                                const std::optional<TestGasCylinder>& cylinder)
{
    // The technician, the simulated flag and the link result are not filled here, though
    // MakeCalibrationRecord reads them; the caller sets them on the returned run.
    CalibrationRun run;
    run.kind = CalStepWord(ended.step);
    run.started = ended.started;
    run.ended = ended.ended;
    run.before = before;
    // Without a read after the calibration, run.after stays empty: SensorNearMinimum then uses the
    // page from before, and the record gets no counts under After.
    if (ended.afterRead)
        run.after = HistorySnapshot::Of(nullptr, nullptr, &ended.after);
    // A zero calibration takes no test gas.
    if (ended.step != kCalStepZero)
        run.cylinder = cylinder;
    run.passed = ended.outcome == CalOutcome::Passed;
    run.outcome = CalOutcomeWord(ended.outcome);
    run.reason = ended.label;
    return run;
}

bool SensorNearMinimum(const CalibrationRun& run)
{
    // The newer page is preferred. With neither page the answer is false, which then means not
    // known rather than far from the minimum.
    std::optional<SensorPage> page = run.after.sensorPage();
    if (!page)
        page = run.before.sensorPage();
    return page && SpanCountNearMinimum(page->SpanCount, page->MinSpanCount);
}

QString TechnicianName(const QString& configured, const QString& login)
{
    const QString name = configured.trimmed();
    return name.isEmpty() ? login : name;
}

QString CertificateNumberFor(const QDateTime& time, const QString& recordId)
{
    QString digits;
    // Takes the first six letters or digits of the ID, fewer if it has fewer. The ID ab12-cd34 and
    // the time 2025-03-04 05:06:07 UTC give 20250304-050607-AB12CD.
    for (QChar c : recordId)
        if (c.isLetterOrNumber() && digits.size() < 6)
            digits += c.toUpper();
    return time.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('-') + digits;
}

HistoryRecord MakeCalibrationRecord(const CalibrationRun& run)
{
    HistoryRecord r = RecordOf(QString::fromLatin1(kCalibrationOperation), run.started, run.ended, run.before, run.simulated);
    // The pages and the time must be in r before DueDatesOfRecord is called on it further down.
    r.after = run.after;
    r.result = run.result;
    r.resultText = run.reason;
    // Uses the time and ID that RecordOf has just set, so the number can be worked out again from
    // the stored record.
    r.certificate = CertificateNumberFor(r.time, r.id);

    QJsonObject v{{kKind, run.kind},
                  {kPassed, run.passed},
                  {kOutcome, run.outcome},
                  {kReason, run.reason},
                  {kTechnician, TechnicianName(run.technician, r.login)}};
    const std::optional<SensorPage> before = run.before.sensorPage();
    const std::optional<SensorPage> after = run.after.sensorPage();
    // The sensor type and unit come from the page read before the calibration. Without that page
    // their keys are left out, and CalibrationOf returns them empty.
    if (before) {
        const auto [name, unit] = SensorTypeOf(before->SensorCode);
        v.insert(kSensorType, TextOrNull(name));
        v.insert(kUnit, TextOrNull(unit));
        v.insert(kBefore, CountsJson(CalibrationCounts::Of(*before)));
        r.spanGasBefore = before->SpanGas;
    }
    if (after) {
        v.insert(kAfter, CountsJson(CalibrationCounts::Of(*after)));
        r.spanGasAfter = after->SpanGas;
    }
    v.insert(kCylinder, run.cylinder ? QJsonValue(CylinderJson(*run.cylinder)) : QJsonValue(QJsonValue::Null));
    // The next calibration as the detector holds it after this one: one
    // interval after its last calibration stamp (this one when it passed, the
    // one before when it did not). A passed calibration whose stamp cannot
    // be placed in time counts from its end.
    const DueDate due = DueDatesOfRecord(r, r.time, 0).calibration;
    QDateTime next = due.due;
    // CalInterval is in seconds: 15552000 is 180 days, so a calibration passed at noon on 1
    // January 2025 is next due on 30 June. A status of NotSet or an interval of 0 leaves the date
    // open.
    if (!next.isValid() && run.passed && due.status != DueStatus::NotSet && after && after->CalInterval > 0)
        next = r.time.addSecs(after->CalInterval);
    // Never calibrated and not passed now: due at once.
    if (!next.isValid() && due.never && due.status != DueStatus::NotSet)
        next = r.time;
    // With no date the key is left out, and CalibrationOf returns an invalid nextDue. The change
    // to local time comes before the date is taken, because a late UTC hour can already be the
    // next day locally.
    if (next.isValid())
        v.insert(kNextDue, next.toLocalTime().date().toString(Qt::ISODate));
    r.values = v;
    return r;
}

std::optional<CalibrationDetails> CalibrationOf(const HistoryRecord& record)
{
    if (record.operation != QLatin1String(kCalibrationOperation))
        return std::nullopt;
    const QJsonObject& v = record.values;
    CalibrationDetails d;
    d.kind = v.value(kKind).toString();
    d.started = record.started;
    d.ended = record.time;
    d.sensorType = v.value(kSensorType).toString();
    d.unit = v.value(kUnit).toString();
    d.cylinder = CylinderFrom(v.value(kCylinder));
    d.before = CountsFrom(v.value(kBefore));
    d.after = CountsFrom(v.value(kAfter));
    d.passed = v.value(kPassed).toBool();
    d.outcome = v.value(kOutcome).toString();
    d.reason = v.value(kReason).toString();
    d.technician = v.value(kTechnician).toString();
    d.nextDue = QDate::fromString(v.value(kNextDue).toString(), Qt::ISODate);
    return d;
}

CalibrationSeries CalibrationPointsOf(const std::vector<HistoryRecord>& records)
{
    struct Found {
        QDateTime time;
        CalibrationCounts counts;
    };
    std::vector<Found> found;
    for (const HistoryRecord& r : records) {
        const std::optional<CalibrationDetails> d = CalibrationOf(r);
        // A failed calibration, or one whose page was not read afterwards, adds no point; a record
        // without a valid time could not be placed in the order.
        if (d && d->passed && d->after && r.time.isValid())
            found.push_back({r.time, *d->after});
    }
    // A stable sort keeps records with equal times in the order they were passed in.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.time < b.time; });
    CalibrationSeries series;
    for (const Found& f : found)
        series.points.push_back({f.time, f.counts.spanCount, f.counts.zeroCount});
    // The newest calibration supplies the minimum for the whole series, so this relies on the sort
    // above. With no points the series keeps its default minimum.
    if (!found.empty())
        series.minSpanCount = found.back().counts.minSpanCount;
    return series;
}

HistoryRecord MakeBumpTestRecord(const BumpTestRecordRun& run)
{
    HistoryRecord r = RecordOf(QString::fromLatin1(kBumpTestOperation), run.started, run.ended, run.before, run.simulated);
    r.result = run.linkResult;
    r.resultText = run.reason;
    const BumpTestResult& b = run.result;
    // The over-range value is a marker and not a reading, so it is stored as null like a missing
    // peak.
    const bool peakShown = b.peakValid && b.peakRaw != kSensorOverRange;
    // Seconds are rounded to tenths, so 12.34 is stored as 12.3; a negative time means that no
    // alarm came and is stored as null.
    r.values = QJsonObject{
        {kPassed, b.passed()},
        {kVerdict, BumpVerdictWord(b.verdict)},
        {kFailure, TextOrNull(BumpFailureWord(b.failure))},
        {kReason, run.reason},
        {kPeak, peakShown ? QJsonValue(b.peak()) : QJsonValue(QJsonValue::Null)},
        {kSecondsToAlarm, b.secondsToAlarm >= 0 ? QJsonValue(std::round(b.secondsToAlarm * 10.0) / 10.0)
                                                : QJsonValue(QJsonValue::Null)},
        {kUnit, TextOrNull(run.unit)},
        {kLimit, run.limitSeconds},
        {kCylinder, CylinderJson(run.cylinder)},
    };
    return r;
}

std::optional<BumpTestDetails> BumpTestOf(const HistoryRecord& record)
{
    if (record.operation != QLatin1String(kBumpTestOperation))
        return std::nullopt;
    const QJsonObject& v = record.values;
    BumpTestDetails d;
    d.passed = v.value(kPassed).toBool();
    d.verdict = v.value(kVerdict).toString();
    d.failure = v.value(kFailure).toString();
    // Testing for a number keeps a missing peak apart from a peak of 0: null leaves the field at
    // its default.
    if (v.value(kPeak).isDouble())
        d.peak = v.value(kPeak).toDouble();
    if (v.value(kSecondsToAlarm).isDouble())
        d.secondsToAlarm = v.value(kSecondsToAlarm).toDouble();
    d.unit = v.value(kUnit).toString();
    // Unlike in CalibrationDetails, the cylinder is not optional here; a missing one becomes a
    // cylinder with concentration 0, no lot number and an unknown expiry date.
    d.cylinder = CylinderFrom(v.value(kCylinder)).value_or(TestGasCylinder{});
    return d;
}
