#pragma once
// The sensor's ageing: its span count falls from one calibration to the next
// towards the sensor page's MinSpanCount, below which it can no longer be
// calibrated. A straight line fitted through the calibrations forecasts when
// it gets there.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QString>

struct CalibrationPoint {
    QDateTime time;
    int spanCount = 0;
    int zeroCount = 0;
};

// Calibrations needed for a forecast.
constexpr int kForecastMinCalibrations = 3;

// The local date at which the least-squares line of span count over time
// (time in days) reaches minSpanCount. None with fewer than three
// calibrations (those without a valid time do not count), when all were at
// the same moment, when the line does not fall, or when the date would lie
// more than 1000 years away. The date may lie in the past: the sensor is then
// at its end already by the line.
std::optional<QDate> ForecastEndOfLife(const std::vector<CalibrationPoint>& calibrations, int minSpanCount);

// "sensor end of life expected about 2027-08".
QString EndOfLifeText(const QDate& date, const std::function<QString(int)>& text);

// A sensor within 10 % of its minimum: a span count of at most 1.1 times
// MinSpanCount (for 1822, up to 2004). Measured against the minimum itself,
// since the span count of a new sensor, which a share of the range above the
// minimum would need, is not known.
bool SpanCountNearMinimum(int spanCount, int minSpanCount);
// The warning that names such a sensor.
QString NearMinimumText(const std::function<QString(int)>& text);
