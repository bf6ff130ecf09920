/*
 * Implements the service actions on the detector, most of them as an identification followed by
 * one command that is skipped when the identification fails. Most functions work inside a
 * connection the caller already holds; ConfigureFromFile opens its own through RunDeviceOperation,
 * and RunHibernate leaves that to the caller's runPhase. The report functions turn a plain refusal
 * into the result of the action concerned.
 */
#include "ServiceFunctions.h"

#include "ConfigFile.h"
#include "Sequences.h"

namespace {

// Only LR::Error is replaced. Success and more specific failures, such as PortError, pass through,
// so their cause is not hidden.
LinkResult MapRefusal(LinkResult r, LinkResult own)
{
    return r == LR::Error ? own : r;
}

LinkResult Identify(TComSGD& link, const IdentityDisplay& display)
{
    DeviceInfo info{};
    return IdentifyDevice(link, info, display);
}

}  // namespace

std::uint8_t OutputTestCode(int tag)
{
    switch (tag) {
    case 1: return Output::Beeper;
    case 2: return Output::RightLed;
    case 3: return Output::LeftLed;
    case 4: return Output::Vibrator;
    // Zero stands for no output: TestOutputAndHold then sends no command but still waits out the
    // hold.
    default: return 0;
    }
}

LinkResult TurnOffReportResult(LinkResult r)
{
    return MapRefusal(r, LR::TurnOffFailed);
}

LinkResult CalibrationReportResult(LinkResult r)
{
    return MapRefusal(r, LR::CalibrationFailed);
}

LinkResult HibernateReportResult(LinkResult r)
{
    return MapRefusal(r, LR::HibernateFailed);
}

LinkResult ReadDevicePages(TComSGD& link, const IdentityDisplay& display, PageImage& out)
{
    LinkResult r = Identify(link, display);
    // Pages are read into a local image so that out stays untouched unless everything succeeded.
    PageImage read{};
    if (r == LR::Success)
        r = ReadPagesWithRetries(link, read.Settings, read.Sensor);
    if (r == LR::Success)
        out = read;
    return r;
}

LinkResult PowerDown(TComSGD& link, std::uint8_t code)
{
    const LinkResult r = link.SetPowerMode(code);
    // The port is closed only after the command was accepted; on a failure the link stays open for
    // the caller to end normally.
    if (r == LR::Success)
        link.Disconnect(LR::NoResponse);  // closes the port without the sign-off
    return r;
}

LinkResult TurnOff(TComSGD& link, const IdentityDisplay& display)
{
    const LinkResult r = Identify(link, display);
    return r == LR::Success ? PowerDown(link, Cmd::TurnOff) : r;
}

LinkResult TestOutputAndHold(TComSGD& link, OperationContext& ctx, std::uint8_t code)
{
    if (code != 0) {
        // A failed command returns at once, without the hold.
        const LinkResult r = link.TestOutput(code);
        if (r != LR::Success)
            return r;
    }
    // The detector keeps the output on while the link stays open.
    ctx.WaitFor(kOutputTestHold);
    return LR::Success;
}

LinkResult WriteAndCommitLogo(TComSGD& link, const QByteArray& text)
{
    const LinkResult r = link.WriteLogo(text);
    // The commit runs only after a successful write, so a failed transfer is never followed by a
    // commit.
    return r == LR::Success ? link.CommitLogo() : r;
}

LinkResult StartCalibration(TComSGD& link, const IdentityDisplay& display)
{
    const LinkResult r = Identify(link, display);
    return r == LR::Success ? link.RunCalibrationStep(Cmd::CalibrateFull) : r;
}

LinkResult ResetAllLogs(TComSGD& link, const IdentityDisplay& display)
{
    const LinkResult r = Identify(link, display);
    return r == LR::Success ? link.ResetLogs(Cmd::ResetAllLogs) : r;
}

bool HibernationCapable(const SettingsPage& page)
{
    return (page.ModelFlags & kModelFlagHibernation) != 0;
}

const DeviceOperation& HibernatePhaseOperation(HibernatePhase phase)
{
    return phase == HibernatePhase::Reading ? Operations::HibernateRead : Operations::Hibernate;
}

// Runs two phases with the user's confirmation between them, outside either phase. An empty
// optional from runPhase means that the phase did not run, which is kept apart from a phase that
// ran and failed.
HibernateEnd RunHibernate(const HibernateFlow& flow, bool& confirmed)
{
    PageImage pages{};
    const std::optional<LinkResult> read = flow.runPhase(HibernatePhase::Reading, [&](TComSGD& link) {
        const LinkResult r = ReadDevicePages(link, flow.display, pages);
        if (r == LR::Success && flow.pagesRead)
            flow.pagesRead(pages);
        return r;
    });
    if (!read)
        return HibernateEnd::NotRun;
    if (*read != LR::Success)
        return HibernateEnd::ReadFailed;
    if (!HibernationCapable(pages.Settings)) {
        if (flow.tellNotCapable)
            flow.tellNotCapable();
        return HibernateEnd::NotCapable;
    }
    // A caller that passes confirmed as true skips the question. It is set before the command is
    // sent and stays set if sending fails, so a repeat with the same variable does not ask again.
    // With no confirm callback the flow goes on as if confirmed.
    if (!confirmed) {
        if (flow.confirm && !flow.confirm())
            return HibernateEnd::Declined;
    }
    confirmed = true;
    const std::optional<LinkResult> sent = flow.runPhase(
        HibernatePhase::PowerMode, [](TComSGD& link) { return PowerDown(link, Cmd::Hibernate); });
    if (!sent)
        return HibernateEnd::NotRun;
    return *sent == LR::Success ? HibernateEnd::Sent : HibernateEnd::Failed;
}

LinkResult ConfigureFromFile(TComSGD& link, OperationContext& ctx, const PageImage& file, const ConfigureHooks& hooks)
{
    LinkResult r = RunDeviceOperation(link, Operations::ConfigureFromFile, [&](TComSGD& l) {
        PageImage detector{};
        LinkResult step = ReadDevicePages(l, hooks.display, detector);
        if (step != LR::Success)
            return step;
        if (hooks.pagesRead)
            hooks.pagesRead(detector);
        // The sensor type is checked before anything is written, so a file for another sensor
        // leaves the detector unchanged.
        step = CheckConfigSensorType(file, detector);
        if (step != LR::Success)
            return step;
        // The composed image needs the detector's current pages as well as the file, which is why
        // the read comes first.
        const PageImage composed = ComposeConfiguredImage(file, detector);
        if (hooks.pagesComposed)
            hooks.pagesComposed(composed);
        step = Identify(l, hooks.display);
        // Mode 2 selects the configured byte counts, not the shorter extents of the other modes.
        if (step == LR::Success)
            step = WritePagesWithRetries(l, composed, 2);
        // The detector's own logo goes back with the configuration, not stored
        // by a commit as the Logo button does.
        if (step == LR::Success)
            step = l.WriteLogo(ConfiguredLogoText(composed));
        return step;
    }, &ctx);
    // A failed write skips both the wait and the read-back.
    if (r != LR::Success)
        return r;
    // The detector settles before it is read back; the re-read shows what it
    // now holds.
    ctx.WaitFor(std::chrono::seconds(1));
    // The result of this second connection is the one returned, so a failed read-back is reported
    // even though the configuration was written. On success pagesRead has been called twice, with
    // the pages before and after the change.
    return RunDeviceOperation(link, Operations::ConfigureReadBack, [&](TComSGD& l) {
        PageImage now{};
        const LinkResult step = ReadDevicePages(l, hooks.display, now);
        if (step == LR::Success && hooks.pagesRead)
            hooks.pagesRead(now);
        return step;
    }, &ctx);
}
