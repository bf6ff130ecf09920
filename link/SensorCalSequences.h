#pragma once
// The sensor tools' link sequences: the check before a calibration, the
// calibration watch with a connection of its own for every step and poll, and
// the span gas change with its read-back. They take the link closed and leave
// it closed; a port that cannot be opened is a failed step (result 161 with
// the system's message), never an exception.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include <QString>

#include "OperationContext.h"
#include "SGDComms.h"
#include "SensorCalibration.h"

// A message box the sequence asks for: caption and text.
struct SensorToolMessage {
    QString caption;
    QString text;
};

// The detector's side of the check before a calibration: identity, model,
// sensor page, and the span gas written (22 leading bytes) when the detector
// has the sensor the dialog was opened for and another span gas.
struct CalibrationCheck {
    LinkResult result = LR::Success;
    bool sensorChanged = false;  // the detector's sensor is not the one of the dialog
    DeviceInfo info{};           // the identity block as read
    SensorPage page{};           // as read (before the span gas was written)
    QString platformError;
};
CalibrationCheck CheckDetectorForCalibration(TComSGD& link, OperationContext& ctx, std::uint8_t openedSensorCode,
                                             std::int16_t spanGasSetting);
// The message the check gives, none when the calibration may start.
std::optional<SensorToolMessage> CalibrationCheckMessage(const CalibrationCheck& check);

// The sensor page once a calibration has ended, for its record: over a
// connection of its own, read up to three times.
struct SensorPageRead {
    LinkResult result = LR::Success;
    SensorPage page{};  // valid when result is 0
    QString platformError;
};
SensorPageRead ReadSensorPageAfterCalibration(TComSGD& link, OperationContext& ctx);

// What the dialog asks of a running calibration: set from the window's thread.
struct SensorCalRequests {
    std::atomic<bool> cancel{false};  // Cancel: the abort step, NG
    std::atomic<bool> close{false};   // Close: the abort step, the dialog closes
};

struct SensorCalOutcome {
    CalVerdict verdict = CalVerdict::None;
    bool closeRequested = false;
};

// Runs one calibration: start step 0x42, the watch, the abort when asked for
// or out of time, the gas-removal wait. Every change of what the dialog shows
// is posted as a SensorCalView sample and the gauge as progress (elapsed of
// the calibration time, seconds). A cancel of ctx counts as a cancel request
// unless requests.close is set. Messages are shown through ctx.Ask and
// showMessage.
SensorCalOutcome RunSensorCalibration(TComSGD& link, OperationContext& ctx, const SensorCalSetup& setup,
                                      const SensorCalRequests& requests,
                                      const std::function<void(const SensorToolMessage&)>& showMessage);

// Span gas change: read the sensor page, write it back with the new span gas
// (22 leading bytes), wait one second, read it again.
struct SpanGasChange {
    LinkResult result = LR::Success;
    std::int16_t oldSpanGas = 0;  // tenths, 0 when the first read failed
    SensorPage readBack{};        // valid when result is 0
    QString platformError;
};
SpanGasChange ChangeSpanGas(TComSGD& link, OperationContext& ctx, std::int16_t spanGasTenths);
// The sensor page the detector holds, over a connection of its own; a
// platform error is the result 161.
LinkResult ReadHeldSensorPage(TComSGD& link, OperationContext& ctx, SensorPage& page);
// "[H2S] 25.0 => 50.0" from the old value and the read-back page ("???" for a
// sensor code without a sensor type).
QString SpanGasChangeText(const SpanGasChange& change);
