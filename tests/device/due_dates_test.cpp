// Due dates of calibration and bump test from the detector's stamps and
// intervals, and the sensor's end-of-life forecast. Every date below is worked
// out by hand; the detector is read at noon, so that a change of daylight
// saving time in between cannot move a date.
#include <gtest/gtest.h>

#include "DueDates.h"
#include "SensorAgeing.h"

namespace {

QString Text(int n) { return QStringLiteral("T%1").arg(n); }

constexpr std::uint32_t kDay = 86400;
// The counter runs down, so a larger stamp is an earlier moment: kClock + 10 * kDay was written 10
// days before the read. The sum has to stay at or below kStampLimitCountdown, or those cases would
// turn into "never done".
constexpr std::uint32_t kClock = 50000000;  // LifeCounter when read

QDateTime Local(int y, int m, int d, int h = 12, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::LocalTime);
}

const QDateTime kReadAt = Local(2025, 3, 10);

// The expected dates follow from two steps: last = read time - (stamp - clock), then due = last +
// interval. Only the status depends on the moment of looking, so now is a field of its own beside
// the fixed kReadAt.
TEST(DueDate, FromStampAndInterval)
{
    struct Case {
        const char* name;
        std::uint32_t stamp;
        std::uint32_t clock;
        std::uint32_t limit;
        std::int64_t interval;
        QDateTime now;
        int soonDays;
        DueStatus status;
        const char* dueText;
        const char* statusText;
        QDateTime last;  // invalid: none
    };
    // A default QDateTime is invalid. It is expected where the stamp gives no time, either because
    // nothing was ever recorded or because the stamp does not lie above the clock.
    const QDateTime none;
    // Both ends of the soon window are pinned. 17 days after 28 February at noon is 17 March at
    // noon, exactly 7 days after the read and still soon; one second more is fine although the
    // date text is the same. At the other end, zero time left is already overdue.
    const Case cases[] = {
        // Calibrated 10 days before the read, on 2025-02-28 at noon.
        {"due in 20 days", kClock + 10 * kDay, kClock, kStampLimitCountdown, 30 * kDay, kReadAt, 7,
         DueStatus::Fine, "2025-03-30", "", Local(2025, 2, 28)},
        {"due in 5 days", kClock + 10 * kDay, kClock, kStampLimitCountdown, 15 * kDay, kReadAt, 7,
         DueStatus::Soon, "2025-03-15", "T556", Local(2025, 2, 28)},
        {"due in exactly 7 days is soon", kClock + 10 * kDay, kClock, kStampLimitCountdown, 17 * kDay, kReadAt, 7,
         DueStatus::Soon, "2025-03-17", "T556", Local(2025, 2, 28)},
        {"one second later it is fine", kClock + 10 * kDay, kClock, kStampLimitCountdown, 17 * kDay + 1, kReadAt, 7,
         DueStatus::Fine, "2025-03-17", "", Local(2025, 2, 28)},
        {"due at the moment of the read is overdue", kClock + 10 * kDay, kClock, kStampLimitCountdown, 10 * kDay,
         kReadAt, 7, DueStatus::Overdue, "2025-03-10", "T555", Local(2025, 2, 28)},
        {"a record read earlier, looked at later", kClock + 10 * kDay, kClock, kStampLimitCountdown, 30 * kDay,
         Local(2025, 4, 1), 7, DueStatus::Overdue, "2025-03-30", "T555", Local(2025, 2, 28)},
        {"a wider window", kClock + 10 * kDay, kClock, kStampLimitCountdown, 30 * kDay, kReadAt.addDays(6), 14,
         DueStatus::Soon, "2025-03-30", "T556", Local(2025, 2, 28)},
        {"never calibrated: due at once", 0xFFFFFFFFu, kClock, kStampLimitCountdown, 30 * kDay, kReadAt, 7,
         DueStatus::Overdue, "T558", "T555", none},
        {"just above the stamp limit: never", kStampLimitCountdown + 1, kClock, kStampLimitCountdown, 30 * kDay,
         kReadAt, 7, DueStatus::Overdue, "T558", "T555", none},
        // 3 days before the read: 2025-03-07, due 30 days later.
        {"a stamp equal to the limit is a time", kStampLimitCountdown, kStampLimitCountdown - 3 * kDay,
         kStampLimitCountdown, 30 * kDay, kReadAt, 7, DueStatus::Fine, "2025-04-06", "", Local(2025, 3, 7)},
        {"an ON/OFF model's larger limit", 0x70000000u + 2 * kDay, 0x70000000u, kStampLimitOnOff, 30 * kDay, kReadAt,
         7, DueStatus::Fine, "2025-04-07", "", Local(2025, 3, 8)},
        {"a stamp equal to the clock cannot be placed", kClock, kClock, kStampLimitCountdown, 30 * kDay, kReadAt, 7,
         DueStatus::Unknown, "???", "", none},
        {"nor one below it", kClock - 5, kClock, kStampLimitCountdown, 30 * kDay, kReadAt, 7, DueStatus::Unknown,
         "???", "", none},
        {"no interval: nothing is due", kClock + 10 * kDay, kClock, kStampLimitCountdown, 0, kReadAt, 7,
         DueStatus::NotSet, "T557", "", Local(2025, 2, 28)},
        {"no interval, never done", 0xFFFFFFFFu, kClock, kStampLimitCountdown, 0, kReadAt, 7, DueStatus::NotSet,
         "T557", "", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record read on 10 March and looked at on 1 April keeps its due date of 2025-03-30
        // and only turns overdue. Swapping kReadAt and c.now would move that date.
        const DueDate d = ComputeDue(c.stamp, c.clock, c.limit, c.interval, kReadAt, c.now, c.soonDays);
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(DueDateText(d, Text), QString::fromUtf8(c.dueText));
        EXPECT_EQ(DueStatusText(d, Text), QString::fromUtf8(c.statusText));
        EXPECT_EQ(d.last, c.last);
        // Never done counts as due, since its status is Overdue; with Unknown and NotSet isDue()
        // is false.
        EXPECT_EQ(d.isDue(), c.status == DueStatus::Overdue || c.status == DueStatus::Soon);
    }
}

TEST(DueDate, BothFromThePagesInTheirUnits)
{
    PageImage pages = DefaultPageImage();
    pages.Sensor.LastCalStamp = kClock + 10 * kDay;  // 2025-02-28
    pages.Sensor.CalInterval = 90 * kDay;            // seconds: due 2025-05-29
    pages.Sensor.LastBumpStamp = kClock + 2 * kDay;  // 2025-03-08
    pages.Sensor.BumpInterval = 1;                   // days: due 2025-03-09
    // Mixed-up units would show here: BumpInterval taken as one second would leave the due date on
    // 2025-03-08, and CalInterval taken as days would be 7776000 days instead of 90.
    const DueDates d = ComputeDueDates(kClock, pages, kReadAt, kReadAt);
    EXPECT_EQ(CalibrationDueLine(d.calibration, Text), "T553: 2025-05-29");
    EXPECT_EQ(BumpDueLine(d.bump, Text), "T554: 2025-03-09 (T555)");

    // A stamp above the countdown limit is a time on an ON/OFF model.
    pages.Settings.ModelFlags = kModelFlagOnOff;
    // With the clock one day below this stamp the bump test was done on 2025-03-09; one day of
    // interval makes it due on 2025-03-10 at noon, the very moment of the read, hence overdue.
    pages.Sensor.LastBumpStamp = 0x70000000u;
    const DueDates onOff = ComputeDueDates(0x70000000u - kDay, pages, kReadAt, kReadAt);
    EXPECT_EQ(BumpDueLine(onOff.bump, Text), "T554: 2025-03-10 (T555)");
    // The same stamp and clock without the flag: the lower limit applies, the stamp now means
    // never done, and the date gives way to T558.
    pages.Settings.ModelFlags = 0;
    EXPECT_EQ(BumpDueLine(ComputeDueDates(0x70000000u - kDay, pages, kReadAt, kReadAt).bump, Text),
              "T554: T558 (T555)");
}

// --- the sensor's ageing ----------------------------------------------------------

CalibrationPoint At(const QDateTime& t, int span, int zero = 815) { return CalibrationPoint{t, span, zero}; }

// The forecast is where a least-squares line through span against days meets minSpan. The
// scattered case tells this from a line through the first and last point, which would also fall 2
// counts a day but from 5000, reaching 1800 at day 1600 instead of 1616.67.
TEST(SensorAgeing, ForecastByHand)
{
    const QDateTime t0 = Local(2024, 1, 1);
    struct Case {
        const char* name;
        std::vector<CalibrationPoint> points;
        int minSpan;
        QDate expected;  // invalid: no forecast
    };
    // No forecast comes out unless at least three points with a valid time lie on a falling line.
    // Points all at one moment have no spread in time, so the slope would be a division by zero.
    const Case cases[] = {
        // -2 counts a day through (0, 5000), (100, 4800), (200, 4600): 1800 is
        // reached 1500 days after the mean at day 100, day 1600: 2028-05-19.
        {"a straight line", {At(t0, 5000), At(t0.addDays(100), 4800), At(t0.addDays(200), 4600)}, 1800,
         QDate(2028, 5, 19)},
        // Mean (100, 4833.33), slope -40000 / 20000 = -2: day 100 + 1516.67
        // = 1616.67, 2028-06-05 at 04:00.
        {"a scattered line", {At(t0, 5000), At(t0.addDays(100), 4900), At(t0.addDays(200), 4600)}, 1800,
         QDate(2028, 6, 5)},
        {"the order of the records does not matter",
         {At(t0.addDays(200), 4600), At(t0, 5000), At(t0.addDays(100), 4900)}, 1800, QDate(2028, 6, 5)},
        // -10 a day from (10, 1900): 1850 at day 15, before the last calibration.
        {"a date already passed", {At(t0, 2000), At(t0.addDays(10), 1900), At(t0.addDays(20), 1800)}, 1850,
         QDate(2024, 1, 16)},
        {"two calibrations are too few", {At(t0, 5000), At(t0.addDays(100), 4800)}, 1800, QDate()},
        {"one without a time does not count", {At(t0, 5000), At(t0.addDays(100), 4800), At(QDateTime(), 4600)},
         1800, QDate()},
        {"a rising line", {At(t0, 4600), At(t0.addDays(100), 4800), At(t0.addDays(200), 5000)}, 1800, QDate()},
        {"a flat line", {At(t0, 4800), At(t0.addDays(100), 4800), At(t0.addDays(200), 4800)}, 1800, QDate()},
        {"all at one moment", {At(t0, 5000), At(t0, 4800), At(t0, 4600)}, 1800, QDate()},
        // -0.0005 a day: some 6.4 million days away.
        {"more than 1000 years away", {At(t0, 5000), At(t0.addDays(1000), 5000), At(t0.addDays(2000), 4999)}, 1800,
         QDate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QDate> f = ForecastEndOfLife(c.points, c.minSpan);
        EXPECT_EQ(f.has_value(), c.expected.isValid());
        if (f && c.expected.isValid()) {
            EXPECT_EQ(*f, c.expected);
        }
    }
    EXPECT_EQ(EndOfLifeText(QDate(2027, 8, 14), Text), "T559 2027-08");
}

TEST(SensorAgeing, WithinTenPercentOfTheMinimum)
{
    struct Case {
        int span, min;
        bool near;
    };
    // The edge can be checked in whole numbers as 10 x span <= 11 x min: 20040 <= 20042 is near,
    // 20050 is not, and 1100 <= 1100 shows that exactly ten percent above still counts. With a
    // minimum of 0, a span of 0 is near and 1 is not.
    const Case cases[] = {
        {2004, 1822, true},   // 1.1 x 1822 = 2004.2
        {2005, 1822, false},
        {1822, 1822, true},
        {1500, 1822, true},   // below the minimum
        {5476, 1822, false},  // a new sensor
        {110, 100, true},
        {111, 100, false},
        {0, 0, true},
        {1, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpanCountNearMinimum(c.span, c.min), c.near) << c.span << " against " << c.min;
    EXPECT_EQ(NearMinimumText(Text), "T560");
}

}  // namespace
