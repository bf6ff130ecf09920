// The records of a calibration and of a bump test: written into a real
// history file and read back, and the sensor's ageing series taken from a
// detector's records.
#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include "CalibrationRecord.h"
#include "GasLog.h"
#include "HistorySamples.h"
#include "HistoryStore.h"
#include "Settings.h"

namespace {

using history_samples::Calibration;

constexpr qint64 kDay = 86'400'000;
constexpr qint64 kT0 = 1'741'944'000'000;  // 2025-03-14 09:20 UTC

const bool kSensorTypes = [] {
    SensorTypes = BuiltInSensorTypes();
    return true;
}();

// The record as a history file gives it back.
HistoryRecord RoundTrip(const HistoryRecord& r)
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("LUMARO.DB")));
    EXPECT_TRUE(store.record(r).ok());
    const std::optional<HistoryRecord> back = store.find(r.id);
    EXPECT_TRUE(back.has_value());
    return back.value_or(HistoryRecord{});
}

TEST(CalibrationRecord, KeepsWhatTheCertificateNeeds)
{
    const HistoryRecord back = RoundTrip(Calibration(QStringLiteral("QA7731K02"), kT0, 5476, 5391));
    EXPECT_EQ(back.operation, QStringLiteral("Calibration"));
    EXPECT_EQ(back.detector.serialNumber, QStringLiteral("QA7731K02"));
    EXPECT_EQ(back.started, QDateTime::fromMSecsSinceEpoch(kT0 - 185'000, Qt::UTC));
    EXPECT_EQ(back.spanGasBefore, 250);
    EXPECT_EQ(back.certificate, CertificateNumberFor(back.time, back.id));
    EXPECT_TRUE(back.certificate.startsWith(QStringLiteral("20250314-092000-"))) << back.certificate.toStdString();
    ASSERT_FALSE(back.after.sensor.isEmpty());

    const std::optional<CalibrationDetails> d = CalibrationOf(back);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->kind, QStringLiteral("full"));
    EXPECT_TRUE(d->passed);
    EXPECT_EQ(d->sensorType, QStringLiteral("H2S"));
    EXPECT_EQ(d->unit, QStringLiteral("ppm"));
    ASSERT_TRUE(d->cylinder);
    EXPECT_EQ(*d->cylinder, (TestGasCylinder{250, QStringLiteral("LOT-88A17"), QDate(2030, 1, 31)}));
    ASSERT_TRUE(d->before && d->after);
    EXPECT_EQ(*d->before, (CalibrationCounts{819, 5476, 1822, 250}));
    EXPECT_EQ(*d->after, (CalibrationCounts{822, 5391, 1822, 250}));
    EXPECT_EQ(d->technician, QStringLiteral("J. Brandt"));
    // 90 days of the detector's interval after the calibration, local date.
    EXPECT_EQ(d->nextDue, QDateTime::fromMSecsSinceEpoch(kT0 + 90 * kDay, Qt::UTC).toLocalTime().date());
}

TEST(CalibrationRecord, TechnicianNumberAndInterval)
{
    EXPECT_EQ(TechnicianName(QStringLiteral("  J. Brandt "), QStringLiteral("jb")), QStringLiteral("J. Brandt"));
    EXPECT_EQ(TechnicianName(QStringLiteral(" "), QStringLiteral("jb")), QStringLiteral("jb"));

    // The login when the settings name nobody; no due date without an
    // interval; a zero calibration takes no cylinder; after-values missing
    // when the page could not be read after it.
    CalibrationRun run;
    run.kind = QStringLiteral("zero");
    PageImage pages = DefaultPageImage();
    pages.Sensor.CalInterval = 0;
    run.before = HistorySnapshot::Of(nullptr, &pages.Settings, &pages.Sensor);
    const HistoryRecord r = MakeCalibrationRecord(run);
    const std::optional<CalibrationDetails> d = CalibrationOf(RoundTrip(r));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->technician, r.login);
    EXPECT_FALSE(d->nextDue.isValid());
    EXPECT_FALSE(d->cylinder);
    EXPECT_FALSE(d->after);
    EXPECT_FALSE(d->passed);

    // Numbers of calibrations in the same second differ.
    QSet<QString> numbers;
    for (int i = 0; i < 200; ++i)
        numbers.insert(MakeCalibrationRecord(run).certificate);
    EXPECT_EQ(numbers.size(), 200);

    EXPECT_FALSE(CalibrationOf(history_samples::Read(QStringLiteral("QA1"), kT0)));
}

// The next calibration is due one interval after the stamp the detector
// holds once the calibration ended: this one's when it passed, the earlier
// one's when it failed.
TEST(CalibrationRecord, NextDueFollowsTheDetectorsStamp)
{
    struct Case {
        bool passed;
        qint64 stampSecondsBeforeEnd;  // of the last calibration, as the page after holds it
        int dueDaysAfterEnd;
    };
    const Case cases[] = {{true, 0, 90}, {false, 10 * 86400, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passed);
        const DeviceInfo info = history_samples::Identity(QStringLiteral("QA1"));
        PageImage pages = DefaultPageImage();
        pages.Sensor.CalInterval = 90u * 86400u;
        pages.Sensor.LastCalStamp = info.LifeCounter + 10u * 86400u;
        CalibrationRun run;
        run.started = QDateTime::fromMSecsSinceEpoch(kT0 - 185'000, Qt::UTC);
        run.ended = QDateTime::fromMSecsSinceEpoch(kT0, Qt::UTC);
        run.before = HistorySnapshot::Of(&info, &pages.Settings, &pages.Sensor);
        // The life counter runs down during the calibration.
        SensorPage after = pages.Sensor;
        after.LastCalStamp = info.LifeCounter - 185u + std::uint32_t(c.stampSecondsBeforeEnd);
        run.after = HistorySnapshot::Of(nullptr, nullptr, &after);
        run.passed = c.passed;
        const std::optional<CalibrationDetails> d = CalibrationOf(MakeCalibrationRecord(run));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->nextDue, QDateTime::fromMSecsSinceEpoch(kT0 + c.dueDaysAfterEnd * kDay, Qt::UTC).toLocalTime().date());
    }
}

TEST(CalibrationRecord, AgeingSeriesFromPassedCalibrationsOldestFirst)
{
    const QString serial = QStringLiteral("QA7731K02");
    HistoryRecord noAfter = Calibration(serial, kT0 + 50 * kDay, 5300, 5200);
    noAfter.after = {};
    noAfter.values.remove(QStringLiteral("After"));
    // Newest first, as a listing gives them; a failed one, a read and one
    // without after-values do not count.
    const std::vector<HistoryRecord> records{
        Calibration(serial, kT0 + 200 * kDay, 4900, 4700, true, 1900),
        history_samples::Read(serial, kT0 + 150 * kDay),
        Calibration(serial, kT0 + 120 * kDay, 5100, 3000, false),
        Calibration(serial, kT0 + 100 * kDay, 5200, 5000),
        noAfter,
        Calibration(serial, kT0, 5476, 5391),
    };
    const CalibrationSeries s = CalibrationPointsOf(records);
    ASSERT_EQ(s.points.size(), 3u);
    EXPECT_EQ(s.points[0].spanCount, 5391);
    EXPECT_EQ(s.points[1].spanCount, 5000);
    EXPECT_EQ(s.points[2].spanCount, 4700);
    EXPECT_EQ(s.points[2].zeroCount, 822);
    EXPECT_EQ(s.points[0].time, QDateTime::fromMSecsSinceEpoch(kT0, Qt::UTC));
    EXPECT_EQ(s.minSpanCount, 1900);
    EXPECT_TRUE(ForecastEndOfLife(s.points, *s.minSpanCount).has_value());

    EXPECT_FALSE(CalibrationPointsOf({records[1], records[2]}).minSpanCount);
}

TEST(CalibrationRecord, BumpTests)
{
    struct Case {
        BumpVerdict verdict;
        BumpFailure failure;
        std::int16_t peakRaw;
        double secondsToAlarm;
        std::optional<double> peak;
        std::optional<double> toAlarm;
        const char* failureWord;
    };
    const Case cases[] = {
        {BumpVerdict::Passed, BumpFailure::None, 305, 12.34, 30.5, 12.3, ""},
        {BumpVerdict::Failed, BumpFailure::NoResponse, 12, -1, 1.2, std::nullopt, "no-response"},
        {BumpVerdict::Failed, BumpFailure::NoAlarm, kSensorOverRange, -1, std::nullopt, std::nullopt, "no-alarm"},
    };
    for (const Case& c : cases) {
        BumpTestRecordRun run;
        PageImage pages = DefaultPageImage();
        const DeviceInfo info = history_samples::Identity(QStringLiteral("QB0001"));
        run.before = HistorySnapshot::Of(&info, &pages.Settings, &pages.Sensor);
        run.cylinder = {250, QStringLiteral("L-1"), QDate(2030, 1, 1)};
        run.unit = QStringLiteral("ppm");
        run.result.verdict = c.verdict;
        run.result.failure = c.failure;
        run.result.peakValid = true;
        run.result.peakRaw = c.peakRaw;
        run.result.peakDecimals = 1;
        run.result.secondsToAlarm = c.secondsToAlarm;
        const HistoryRecord back = RoundTrip(MakeBumpTestRecord(run));
        EXPECT_EQ(back.operation, QStringLiteral("BumpTest"));
        EXPECT_EQ(back.detector.serialNumber, QStringLiteral("QB0001"));
        EXPECT_TRUE(back.certificate.isEmpty());
        EXPECT_FALSE(CalibrationOf(back));
        const std::optional<BumpTestDetails> d = BumpTestOf(back);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->passed, c.verdict == BumpVerdict::Passed);
        EXPECT_EQ(d->failure, QString::fromLatin1(c.failureWord));
        EXPECT_EQ(d->peak, c.peak);
        EXPECT_EQ(d->secondsToAlarm, c.toAlarm);
        EXPECT_EQ(d->cylinder, run.cylinder);
        EXPECT_EQ(d->unit, QStringLiteral("ppm"));
    }
}

}  // namespace
