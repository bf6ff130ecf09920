#pragma once
// The one path of a device operation from its start to its closed
// connection, shared by the window, the sensor tools and the command line:
// connect to the remembered port with the wake-up time, run the operation's
// commands, then disconnect with the right result, also when an exception
// passes. Every connection to the detector is made here, so this is where
// the wake-up time is named, and where whatever must happen around every
// operation has its one place: the backup before its first write, the
// read-back after every page write, and an observer told how it ended and
// what it read and wrote (its OperationDraft).
#include <cstdint>
#include <functional>

#include "OperationContext.h"
#include "OperationDraft.h"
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
    // Kept in the history when it ends. The calibration dialog's polls are
    // not: it polls in a connection of its own every second, and the
    // calibration is recorded as a whole.
    bool recorded = true;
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
// The power state changes: both count as writes.
inline constexpr DeviceOperation Hibernate{"hibernate", true};
inline constexpr DeviceOperation TurnOff{"turn-off", true};
inline constexpr DeviceOperation OutputTest{"output-test"};
inline constexpr DeviceOperation Logo{"logo", true};
inline constexpr DeviceOperation CalibrationStart{"calibration-start", true};
inline constexpr DeviceOperation LogReset{"log-reset", true};
inline constexpr DeviceOperation ConfigureFromFile{"configure-from-file", true};
inline constexpr DeviceOperation ConfigureReadBack{"configure-read-back"};
// Writes back the configuration of a snapshot in the history.
inline constexpr DeviceOperation Restore{"restore", true};
inline constexpr DeviceOperation SensorCalCheck{"sensor-cal-check", true};
inline constexpr DeviceOperation SensorCalStep{"sensor-cal-step", true};
inline constexpr DeviceOperation SensorCalPoll{"sensor-cal-poll", false, false, false};
// The sensor page read after a calibration belongs to its record.
inline constexpr DeviceOperation SensorCalReadBack{"sensor-cal-read-back", false, false, false};
inline constexpr DeviceOperation SpanGasChange{"span-gas-change", true};
inline constexpr DeviceOperation SpanGasReadBack{"span-gas-read-back"};
// What the detector holds, shown beside the span gas entry as it opens.
inline constexpr DeviceOperation SpanGasRead{"span-gas-read"};
inline constexpr DeviceOperation GasLogStart{"gas-log-start"};
// The guided bump test reads only: nothing is written to the detector.
inline constexpr DeviceOperation BumpTest{"bump-test"};
// The logger's run: its calibration buttons change the detector.
inline constexpr DeviceOperation GasLogRun{"gas-log-run", true, true};
}  // namespace Operations

// Told by the path about every operation run with a context that has it
// (OperationContext::setObserver), or else about every operation of the
// process (SetSessionObserver), on the thread that runs the operation.
class OperationObserver {
public:
    virtual ~OperationObserver() = default;
    // The detector answered the wake-up; the commands follow.
    virtual void Connected(const DeviceOperation& op, TComSGD& link) = 0;
    // The port is closed. result is the operation's result; when an
    // exception passes, 161 (the exception then goes on to the caller).
    // draft holds what the operation read and wrote.
    virtual void Closed(const DeviceOperation& op, LinkResult result, OperationDraft& draft) = 0;
};

// The observer of every operation whose context names none (the window's and
// lumaro-cli's recording); null for none. Any thread; the observer must
// outlive its use.
void SetSessionObserver(OperationObserver* observer);
OperationObserver* SessionObserver();

// Connect(RememberedPort, kWakeUpSeconds); when that returns 0, commands
// (which may be empty); then Disconnect with the first nonzero result, or 0.
// The result of Connect is returned when it fails. ctx, when given, is the
// operation's context: its cancel flag and its observer.
//
// Around every command that changes the detector: before the first one, the
// identity block and both pages are read over the same connection as the
// backup that the record keeps; when that read fails, nothing is written
// and the write ends with 197 (LR::BackupFailed). After every page write the
// page is read back and compared with the bytes written (for the logo: the
// settings page's logo text); a difference ends the write with 196
// (LR::VerifyFailed), its fields named in the draft and, with a context, in
// OperationContext::resultDetail().
//
// An exception from the commands passes through after the disconnect. A
// PortError means the port itself failed: the port is closed without a
// sign-off. Anything else (a file that cannot be written, a failure in the
// window) failed on the PC's side: a detector that was answering at the last
// exchange gets its sign-off before the port is closed, so that it does not
// stay awake.
LinkResult RunDeviceOperation(TComSGD& link, const DeviceOperation& op,
                              const std::function<LinkResult(TComSGD&)>& commands, OperationContext* ctx = nullptr);
