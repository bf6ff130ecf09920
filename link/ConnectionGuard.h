#pragma once
// The one path of a device operation from its start to its closed
// connection, shared by the window, the sensor tools and the command line:
// connect to the remembered port with the wake-up time, run the operation's
// commands, then disconnect with the right result, also when an exception
// passes. Every connection to the detector is made here, so this is where
// the wake-up time is named, and where whatever must happen around every
// operation (what it is, whether it changes the detector, how it ended)
// has its one place: an observer of the operation's context is told.
#include <cstdint>
#include <functional>

#include "OperationContext.h"
#include "SGDComms.h"

// How long Connect wakes the detector on each bridge port, and how long a
// running connection tries to wake it again.
constexpr float kWakeUpSeconds = 5.0f;

// What an operation is, as the path and its observer see it.
struct DeviceOperation {
    const char* name;     // a short stable name, e.g. "read-device"
    bool writes = false;  // may change what the detector holds (pages, logo, logs, firmware, calibration)
    // The commands run also after a wake-up that the detector did not answer
    // (result 160, the port left open): the operation tries again itself.
    // The commands then tell by link.LastExchange(), which holds the
    // wake-up's result when they begin.
    bool retriesWakeUp = false;
};

// The operations of the window and the command line.
namespace Operations {
inline constexpr DeviceOperation ReadDevice{"read-device"};
inline constexpr DeviceOperation WriteDevice{"write-device", true};
inline constexpr DeviceOperation WriteSpanGas{"write-span-gas", true};
inline constexpr DeviceOperation EventLog{"event-log"};
inline constexpr DeviceOperation StatusLog{"status-log"};
inline constexpr DeviceOperation EepromRead{"eeprom-read"};
inline constexpr DeviceOperation FirmwareCheck{"firmware-check"};
inline constexpr DeviceOperation FirmwareUpgrade{"firmware-upgrade", true};
inline constexpr DeviceOperation HibernateRead{"hibernate-read"};
inline constexpr DeviceOperation Hibernate{"hibernate"};
inline constexpr DeviceOperation TurnOff{"turn-off"};
inline constexpr DeviceOperation OutputTest{"output-test"};
inline constexpr DeviceOperation Logo{"logo", true};
inline constexpr DeviceOperation CalibrationStart{"calibration-start", true};
inline constexpr DeviceOperation LogReset{"log-reset", true};
inline constexpr DeviceOperation ConfigureFromFile{"configure-from-file", true};
inline constexpr DeviceOperation ConfigureReadBack{"configure-read-back"};
inline constexpr DeviceOperation SensorCalCheck{"sensor-cal-check", true};
inline constexpr DeviceOperation SensorCalStep{"sensor-cal-step", true};
inline constexpr DeviceOperation SensorCalPoll{"sensor-cal-poll"};
inline constexpr DeviceOperation SensorCalReadBack{"sensor-cal-read-back"};
inline constexpr DeviceOperation SpanGasChange{"span-gas-change", true};
inline constexpr DeviceOperation SpanGasReadBack{"span-gas-read-back"};
inline constexpr DeviceOperation GasLogStart{"gas-log-start"};
// The guided bump test reads only: nothing is written to the detector.
inline constexpr DeviceOperation BumpTest{"bump-test"};
// The logger's run: its calibration buttons change the detector.
inline constexpr DeviceOperation GasLogRun{"gas-log-run", true, true};
}  // namespace Operations

// Told by the path about every operation run with a context that has it
// (OperationContext::setObserver), on the thread that runs the operation.
class OperationObserver {
public:
    virtual ~OperationObserver() = default;
    // The detector answered the wake-up; the commands follow.
    virtual void Connected(const DeviceOperation& op, TComSGD& link) = 0;
    // The port is closed. result is the operation's result; when an
    // exception passes, 161 (the exception then goes on to the caller).
    virtual void Closed(const DeviceOperation& op, LinkResult result) = 0;
};

// Connect(RememberedPort, kWakeUpSeconds); when that returns 0, commands
// (which may be empty); then Disconnect with the first nonzero result, or 0.
// The result of Connect is returned when it fails. ctx, when given, is the
// operation's context: its cancel flag and its observer.
//
// An exception from the commands passes through after the disconnect. A
// PortError means the port itself failed: the port is closed without a
// sign-off. Anything else (a file that cannot be written, a failure in the
// window) failed on the PC's side: a detector that was answering at the last
// exchange gets its sign-off before the port is closed, so that it does not
// stay awake.
LinkResult RunDeviceOperation(TComSGD& link, const DeviceOperation& op,
                              const std::function<LinkResult(TComSGD&)>& commands, OperationContext* ctx = nullptr);
