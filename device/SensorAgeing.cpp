/*
 * Fits a least-squares line through past span counts to forecast the end of a sensor's life, and
 * separately compares a single count with its minimum. The text functions take their wording from
 * a lookup passed in by the caller.
 */
#include "SensorAgeing.h"

#include <cmath>

namespace {

constexpr int kTextEndOfLife = 559;
constexpr int kTextNearMinimum = 560;

constexpr double kMsPerDay = 86400.0 * 1000.0;
constexpr double kFurthestDays = 1000.0 * 366.0;

}  // namespace

std::optional<QDate> ForecastEndOfLife(const std::vector<CalibrationPoint>& calibrations, int minSpanCount)
{
    std::vector<const CalibrationPoint*> points;
    for (const CalibrationPoint& c : calibrations) {
        if (c.time.isValid())
            points.push_back(&c);
    }
    if (int(points.size()) < kForecastMinCalibrations)
        return std::nullopt;

    // Days since the first point keep the sums small and exact enough.
    const qint64 origin = points.front()->time.toMSecsSinceEpoch();
    const double n = double(points.size());
    double sx = 0, sy = 0;
    for (const CalibrationPoint* p : points) {
        sx += double(p->time.toMSecsSinceEpoch() - origin) / kMsPerDay;
        sy += p->spanCount;
    }
    // Example: counts 2000, 1900 and 1800 on days 0, 100 and 200 give means 100 and 1900 and a
    // slope of -1; a minimum of 1500 is reached on day 100 + 400 = 500.
    const double mx = sx / n, my = sy / n;
    double sxx = 0, sxy = 0;
    for (const CalibrationPoint* p : points) {
        const double dx = double(p->time.toMSecsSinceEpoch() - origin) / kMsPerDay - mx;
        sxx += dx * dx;
        sxy += dx * (p->spanCount - my);
    }
    if (!(sxx > 0))
        return std::nullopt;
    const double slope = sxy / sxx;  // counts per day
    if (!(slope < 0))
        return std::nullopt;
    const double days = mx + (minSpanCount - my) / slope;
    // Measured from the first valid calibration, not from today. Checking before llround keeps the
    // milliseconds within qint64.
    if (!std::isfinite(days) || std::abs(days) > kFurthestDays)
        return std::nullopt;
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(origin + qint64(std::llround(days * kMsPerDay)));
    return when.toLocalTime().date();
}

QString EndOfLifeText(const QDate& date, const std::function<QString(int)>& text)
{
    return text(kTextEndOfLife) + QLatin1Char(' ') + date.toString(QStringLiteral("yyyy-MM"));
}

bool SpanCountNearMinimum(int spanCount, int minSpanCount)
{
    // Whole numbers avoid rounding at the limit, and 64 bits avoid overflow: 20040 <= 20042 holds
    // for 2004 against 1822.
    return std::int64_t(spanCount) * 10 <= std::int64_t(minSpanCount) * 11;
}

QString NearMinimumText(const std::function<QString(int)>& text) { return text(kTextNearMinimum); }
