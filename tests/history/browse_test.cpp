// What the History window shows of records, without widgets: the sensor's
// ageing from the calibrations and a record's details.
#include <gtest/gtest.h>

#include "HistorySamples.h"
#include "HistoryBrowse.h"
#include "MessageTable.h"
#include "Settings.h"

namespace {

using namespace history_samples;

constexpr qint64 kDayMs = 86'400'000;
const qint64 kStart = QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();

QString Numbered(int n) { return QStringLiteral("#%1").arg(n); }

TEST(HistoryAgeing, ForecastFromThreeSuccessfulCalibrationsOnly)
{
    const QString s = QStringLiteral("QA7731K02");
    // Newest first, as the history lists them; a failed calibration and a
    // read in between count for nothing but the read's page.
    std::vector<HistoryRecord> records{
        Calibration(s, kStart + 200 * kDayMs, 4600, 4000),
        Calibration(s, kStart + 150 * kDayMs, 4700, 1000, false),
        Read(s, kStart + 120 * kDayMs),
        Calibration(s, kStart + 100 * kDayMs, 5100, 4500),
        Calibration(s, kStart, 5500, 5000),
    };
    const AgeingSeries full = AgeingOf(records);
    ASSERT_EQ(full.points.size(), 3u);
    EXPECT_EQ(full.points.front().spanCount, 5000);
    EXPECT_EQ(full.points.back().spanCount, 4000);
    EXPECT_EQ(full.minSpanCount, 1822);
    // 5 counts a day from 4000: 1822 about 436 days after the newest.
    ASSERT_TRUE(full.endOfLife.has_value());
    EXPECT_EQ(full.endOfLife->toString(QStringLiteral("yyyy-MM")), QStringLiteral("2026-09"));

    // Two calibrations left: the points, no forecast.
    records.erase(records.begin());
    const AgeingSeries two = AgeingOf(records);
    EXPECT_EQ(two.points.size(), 2u);
    EXPECT_FALSE(two.endOfLife.has_value());
    EXPECT_TRUE(AgeingOf({Read(s, kStart)}).points.empty());
}

TEST(HistoryDetails, RecordAndSnapshotAsTheSettingsViewShowsThem)
{
    SensorTypes = BuiltInSensorTypes();
    HistoryRecord r = Read(QStringLiteral("QA7731K021"), kStart, 123);
    r.result = 146;
    r.resultText = QStringLiteral("Write failed");
    const HistoryLines lines = RecordDetails(r, Numbered);
    const auto value = [&](int caption) {
        for (const HistoryLine& l : lines)
            if (l.caption == Numbered(caption)) return l.value;
        return QStringLiteral("<missing>");
    };
    EXPECT_EQ(value(376), QStringLiteral("146: Write failed"));
    EXPECT_EQ(value(204), QStringLiteral("QA7731K021"));
    EXPECT_TRUE(value(571).startsWith(QStringLiteral("QA7731K021"))) << value(571).toStdString();
    // The low alarm in the sensor's unit, as the window's spin shows it.
    const int type = FindSensorType(DefaultPageImage().Sensor.SensorCode);
    ASSERT_GE(type, 0);
    EXPECT_EQ(value(208), QStringLiteral("12.3 ") + SensorTypes[std::size_t(type)].Units);
    // Only the part it holds: "Before" as a heading, no "After".
    const auto heading = [&](int n) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const HistoryLine& l) { return l.heading && l.caption == Numbered(n); });
    };
    EXPECT_EQ(heading(579), 1);
    EXPECT_EQ(heading(580), 0);

    // A snapshot without both pages shows no fields.
    HistorySnapshot identityOnly = r.before;
    identityOnly.sensor.clear();
    EXPECT_TRUE(SnapshotFields(identityOnly, Numbered).empty());
}

}  // namespace
