#pragma once
// The service functions of the factory panel and the user panel as
// sequences that the window and lumaro-cli share: hibernation with its
// capability check and its one question, turning off, the output tests,
// the logo, the detector's own calibration, the log reset, and the
// configuration from a file.
//
// Sequences named "inside a connection" run between Connect and Disconnect
// (the commands of RunDeviceOperation); the others connect and disconnect
// themselves through it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include <QByteArray>

#include "CommandCodes.h"
#include "ConnectionGuard.h"
#include "GlobalUtils.h"
#include "OperationContext.h"
#include "SGDComms.h"
#include "Sequences.h"

// How long an output test keeps the link open after the command was accepted.
constexpr std::chrono::milliseconds kOutputTestHold{1800};

// Output test code of a test button's Tag: 1 beeper 16, 2 right LED 49,
// 3 left LED 50, 4 vibrator 32; 0 (send nothing) for any other Tag.
std::uint8_t OutputTestCode(int tag);

// The result a service function reports: the detector's refusal (177)
// becomes the function's own code.
LinkResult TurnOffReportResult(LinkResult r);      // 177 -> 193
LinkResult CalibrationReportResult(LinkResult r);  // 177 -> 194
LinkResult HibernateReportResult(LinkResult r);    // 177 -> 195

// Inside a connection: identifies the detector and reads both pages, each up
// to three tries; out is written only when all succeeded.
LinkResult ReadDevicePages(TComSGD& link, const IdentityDisplay& display, PageImage& out);

// Inside a connection: sets the power mode; once the detector has accepted
// it, it no longer listens, so the port is closed at once without the
// sign-off (the closing Disconnect then has nothing left to do).
LinkResult PowerDown(TComSGD& link, std::uint8_t code);

// Inside a connection: identification, then turning the detector off.
LinkResult TurnOff(TComSGD& link, const IdentityDisplay& display);

// Inside a connection: the output test with the given code (0 sends
// nothing), then the link is held open for 1.8 s, a wait that ends early on
// cancel. The detector is not identified.
LinkResult TestOutputAndHold(TComSGD& link, OperationContext& ctx, std::uint8_t code);

// Inside a connection: writes the logo text (at most 16 characters, padded
// with zero bytes) and stores it. The detector is not identified.
LinkResult WriteAndCommitLogo(TComSGD& link, const QByteArray& text);

// Inside a connection: identification, then the start of the detector's own
// zero-then-span calibration; its progress is not followed.
LinkResult StartCalibration(TComSGD& link, const IdentityDisplay& display);

// Inside a connection: identification, then clearing the event and status logs.
LinkResult ResetAllLogs(TComSGD& link, const IdentityDisplay& display);

// Whether the detector's settings page marks it as able to hibernate.
bool HibernationCapable(const SettingsPage& page);

// Hibernate over its two connections: read the detector, refuse one that
// cannot hibernate, ask once (not again while confirmed stays set), then the
// power mode. The caller supplies how a phase runs and is reported (the
// window's operation frame, or the command line's), and how the user is
// told and asked.
enum class HibernatePhase {
    Reading,    // identification and both pages
    PowerMode,  // the hibernation command; reported through HibernateReportResult
};
// The operation each phase's connection is.
const DeviceOperation& HibernatePhaseOperation(HibernatePhase phase);
enum class HibernateEnd {
    NotRun,      // a phase could not run (another operation held the link)
    ReadFailed,  // the reading phase failed and was reported
    NotCapable,  // the detector cannot hibernate; nothing was sent
    Declined,    // the user said no; nothing was sent
    Sent,        // the detector hibernates
    Failed,      // the power-mode phase failed and was reported
};
struct HibernateFlow {
    // Runs one connection's commands (connect, commands, disconnect) and
    // reports its result under the phase's name; nothing when it could not run.
    std::function<std::optional<LinkResult>(HibernatePhase, const std::function<LinkResult(TComSGD&)>&)> runPhase;
    IdentityDisplay display;
    // Called with the pages after a successful reading phase (the window shows them).
    std::function<void(const PageImage&)> pagesRead;
    std::function<void()> tellNotCapable;
    // true to go on.
    std::function<bool()> confirm;
};
HibernateEnd RunHibernate(const HibernateFlow& flow, bool& confirmed);

// Configuration from a file, both connections: read the detector, check the
// sensor type (147 and nothing written on a mismatch), compose the new image,
// write its mode-2 extents and the detector's own logo (not committed), then
// after one second read the detector again. The re-read's result is what is
// returned, also after a successful write.
struct ConfigureHooks {
    IdentityDisplay display;
    // After each successful read of the pages (the window shows them).
    std::function<void(const PageImage&)> pagesRead;
    // The composed image, before it is written (the window makes it its own).
    std::function<void(const PageImage&)> pagesComposed;
};
LinkResult ConfigureFromFile(TComSGD& link, OperationContext& ctx, const PageImage& file, const ConfigureHooks& hooks);
