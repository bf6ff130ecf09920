#pragma once
// Calibration records of one detector for the sensor's ageing: the sensor
// page read after each calibration holds its counts.
#include "HistorySamples.h"
#include "HistoryBrowse.h"

namespace history_samples {

constexpr qint64 kDayMs = 86'400'000;

// A successful calibration ended at timeMs, the page after it holding the
// counts (and MinSpanCount 1822, as the default page does unless given).
inline HistoryRecord Calibration(const QString& serial, qint64 timeMs, int spanCount, int zeroCount = 820,
                                 int minSpanCount = 1822, int result = 0)
{
    HistoryRecord r = Read(serial, timeMs);
    r.operation = kCalibrationOperation;
    r.result = result;
    r.resultText = result == 0 ? QStringLiteral("Calibration ... OK") : QStringLiteral("Calibration failed");
    PageImage after = DefaultPageImage();
    after.Sensor.SpanCount = std::uint16_t(spanCount);
    after.Sensor.ZeroCount = std::uint16_t(zeroCount);
    after.Sensor.MinSpanCount = std::uint16_t(minSpanCount);
    r.after = HistorySnapshot::Of(nullptr, &after.Settings, &after.Sensor);
    return r;
}

}  // namespace history_samples
