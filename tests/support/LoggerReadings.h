#pragma once
// A run of the gas logger's acquisition loop that ends after its first few
// readings, on a virtual clock so that its seconds pass only in its waits.
#include <vector>

#include "GasLogger.h"

struct FirstReadings {
    LoggerRunEnd end;
    std::vector<GasReading> readings;
};

// After ReadLoggerStart gave `start`: runs until `count` readings came (or
// the loop ended on its own).
inline FirstReadings RunLoggerReadings(TComSGD& link, DirectOperationContext& ctx, const LoggerStartData& start,
                                        std::size_t count)
{
    FirstReadings out;
    ctx.onSample = [&](const QVariant& v) {
        if (!v.canConvert<GasReading>())
            return;
        out.readings.push_back(v.value<GasReading>());
        if (out.readings.size() == count)
            ctx.RequestCancel();
    };
    LoggerControl control;
    LoggerCalibration calibration{[](int n) { return QString::number(n); }};
    calibration.Reset(start.sensor);
    VirtualLoggerClock clock;
    out.end = RunAcquisition(link, ctx, control, calibration, clock);
    ctx.onSample = {};
    return out;
}
