/*
 * Reads a log or the EEPROM image over an open link, each exchange starting only if the one before
 * succeeded. DownloadLog gathers everything in a local copy and hands it over whole, while
 * ReadEeprom appends to the caller's result, so a failed or cancelled read leaves the earlier
 * blocks there. Both copy a finished image into the thread's current operation draft when there is
 * one.
 */
#include "LogDownloads.h"

#include "CommandCodes.h"
#include "OperationDraft.h"
#include "LogCsv.h"
#include "Sequences.h"

namespace {
constexpr float kCommandTimeout = 0.1f;
}  // namespace

std::uint8_t LogSelectCommand(LogKind kind)
{
    return kind == LogKind::Event ? Cmd::SelectEventLog : Cmd::SelectStatusLog;
}

std::int32_t LogRequestBytes(LogKind kind)
{
    // ReadLog counts in 128-byte blocks: 384 ends after block 2 and 896 after block 6, both within
    // the image's 1024 bytes.
    return kind == LogKind::Event ? 384 : 896;
}

LinkResult DownloadLog(TComSGD& link, OperationContext& ctx, LogKind kind, LogDownload& out,
                       const IdentityDisplay& display)
{
    constexpr int kSteps = 4;
    LogDownload d;
    ctx.ReportProgress(0, kSteps);
    // Each step begins only while the operation is not cancelled.
    auto next = [&ctx](LinkResult r) { return r == LR::Success && ctx.Cancelled() ? LinkResult(LR::Cancelled) : r; };
    LinkResult r = IdentifyDevice(link, d.info, display);
    if ((r = next(r)) == LR::Success) {
        ctx.ReportProgress(1, kSteps);
        r = link.ReadSettingsPage(d.settings);
    }
    if ((r = next(r)) == LR::Success) {
        ctx.ReportProgress(2, kSteps);
        r = link.ReadSensorPage(d.sensor);
    }
    if ((r = next(r)) == LR::Success) {
        ctx.ReportProgress(3, kSteps);
        r = link.ReadLog(LogSelectCommand(kind), d.image, LogRequestBytes(kind));
    }
    // A cancel during the log read is caught here, so even a fully read log is dropped and out
    // stays unchanged.
    if ((r = next(r)) == LR::Success) {
        ctx.ReportProgress(kSteps, kSteps);
        out = d;
        if (OperationDraft* draft = CurrentOperationDraft()) {
            draft->logKind = kind == LogKind::Event ? QStringLiteral("EventLog") : QStringLiteral("StatusLog");
            draft->logImage = QByteArray(reinterpret_cast<const char*>(d.image.Data), d.image.Length);
        }
    }
    return r;
}

LinkResult ReadEeprom(TComSGD& link, OperationContext& ctx, EepromRead& out)
{
    // Blocks are appended below, so a reused result must start empty.
    out = EepromRead{};
    ctx.ReportProgress(0, kEepromBlocks);
    LinkResult r = link.SendCommand(Cmd::SelectEeprom, 0, Reply::StatusLength, kCommandTimeout);
    for (int block = 0; r == LR::Success && block < kEepromBlocks; ++block) {
        if (ctx.Cancelled()) {
            r = LR::Cancelled;
            break;
        }
        // ReadBlock itself asks up to three times to compare replies, so one block can take nine
        // requests.
        r = TryThreeTimes([&] { return link.ReadBlock(static_cast<std::uint8_t>(block)); });
        if (r != LR::Success) {
            out.failedBlock = block;
            break;
        }
        const std::span<const std::uint8_t> reply = link.ReplyBytes();
        out.image.append(reinterpret_cast<const char*>(reply.data() + Reply::BlockDataOffset), Reply::BlockSize);
        ctx.ReportProgress(block + 1, kEepromBlocks);
    }
    if (OperationDraft* draft = CurrentOperationDraft(); draft && r == LR::Success) {
        draft->logKind = QStringLiteral("Eeprom");
        draft->logImage = out.image;
    }
    return r;
}
