#pragma once
// The records of a calibration and of a bump test in the instrument history,
// and reading them back: what a certificate, the due list and the sensor's
// ageing chart need, under stable keys of HistoryRecord::values.
//
// A calibration (operation "Calibration") keeps the detector as found before
// it (identity block, both pages) and the sensor page read after it, the
// test gas cylinder, the zero and span counts and the MinSpanCount before and
// after, the outcome, the technician and a certificate number. A bump test
// (operation "BumpTest") keeps the detector, the cylinder, the peak reading,
// the time to alarm and the result.
#include <optional>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QString>

#include "BumpTest.h"
#include "HistoryRecord.h"
#include "LoggerCalibration.h"
#include "SensorAgeing.h"
#include "TestGasCylinder.h"

inline constexpr char kCalibrationOperation[] = "Calibration";
inline constexpr char kBumpTestOperation[] = "BumpTest";

// The counts of a sensor page that a calibration changes.
struct CalibrationCounts {
    int zeroCount = 0;
    int spanCount = 0;
    int minSpanCount = 0;
    int spanGas = 0;  // tenths of the unit

    static CalibrationCounts Of(const SensorPage& page);
    bool operator==(const CalibrationCounts&) const = default;
};

// One calibration as the dialog, the logger or the command line ran it.
struct CalibrationRun {
    QString kind = QStringLiteral("full");  // "full", "zero" or "span"
    QDateTime started;                      // UTC
    QDateTime ended;                        // UTC
    // As found before: the identity block and both pages (needed: the
    // sensor page). After: the sensor page read once the calibration ended;
    // empty when it could not be read.
    HistorySnapshot before;
    HistorySnapshot after;
    bool simulated = false;
    std::optional<TestGasCylinder> cylinder;  // none for a zero calibration
    bool passed = false;
    QString outcome;  // "passed", "failed", "aborted", "timed-out", "not-done"
    QString reason;   // the text shown for it
    int result = 0;   // LinkResult of the link's side
    QString technician;  // [CERTIFICATE] Technician=; empty: the login
};

// A calibration of the gas logger (the window's or the command line's) from
// its end and the detector as the run found it; technician and simulated are
// left to the caller.
CalibrationRun CalibrationRunOf(const LoggerCalibrationEnded& ended, const HistorySnapshot& before,
                                const std::optional<TestGasCylinder>& cylinder);

// Whether the sensor is within 10 % of its MinSpanCount after the
// calibration (by the page read after it, else the one read before).
bool SensorNearMinimum(const CalibrationRun& run);

// The technician named on a record: [CERTIFICATE] Technician= when set, else
// the login.
QString TechnicianName(const QString& configured, const QString& login);

// A certificate number unique in every history: the calibration's UTC date
// and time and the first six digits of its record's id, "20250314-092611-3F9A0C".
QString CertificateNumberFor(const QDateTime& time, const QString& recordId);

HistoryRecord MakeCalibrationRecord(const CalibrationRun& run);

// A calibration record read back.
struct CalibrationDetails {
    QString kind;
    QDateTime started;
    QDateTime ended;
    QString sensorType;  // the sensor type's name at the time; empty when unknown
    QString unit;
    std::optional<TestGasCylinder> cylinder;
    std::optional<CalibrationCounts> before;
    std::optional<CalibrationCounts> after;
    bool passed = false;
    QString outcome;
    QString reason;
    QString technician;
    QDate nextDue;  // local; invalid when the detector holds no calibration interval
};
// None for a record that is not a calibration.
std::optional<CalibrationDetails> CalibrationOf(const HistoryRecord& record);

// The sensor's ageing from a detector's records: one point per passed
// calibration with the counts read after it, oldest first, and the
// MinSpanCount of the newest of them (none without one).
struct CalibrationSeries {
    std::vector<CalibrationPoint> points;
    std::optional<int> minSpanCount;
};
CalibrationSeries CalibrationPointsOf(const std::vector<HistoryRecord>& records);

// One bump test as the dialog or the command line ran it.
struct BumpTestRecordRun {
    QDateTime started;  // UTC
    QDateTime ended;    // UTC
    HistorySnapshot before;  // identity block and both pages as read for the test
    bool simulated = false;
    TestGasCylinder cylinder;
    QString unit;
    int limitSeconds = 0;
    BumpTestResult result;
    int linkResult = 0;
    QString reason;  // the text shown for the result
};
HistoryRecord MakeBumpTestRecord(const BumpTestRecordRun& run);

struct BumpTestDetails {
    bool passed = false;
    QString verdict;  // "passed", "failed", "not-done"
    QString failure;  // "no-response", "no-alarm", ...; empty on a pass
    std::optional<double> peak;            // in the unit; none when no reading came or over range
    std::optional<double> secondsToAlarm;  // none when the alarm was not reached
    QString unit;
    TestGasCylinder cylinder;
};
std::optional<BumpTestDetails> BumpTestOf(const HistoryRecord& record);
