#include "FirmwareUpgrade.h"

#include <optional>

#include "ConnectionGuard.h"

LinkResult CheckFirmwareCompatibility(TComSGD& link, OperationContext& ctx, const QByteArray& image,
                                      const FirmwareCheckHooks& hooks)
{
    if (image.size() != kFirmwareImageSize)
        return LR::FirmwareFileSize;
    DeviceInfo info{};
    bool identified = false;
    const LinkResult r = RunDeviceOperation(link, Operations::FirmwareCheck, [&](TComSGD& l) {
        const LinkResult id = IdentifyDevice(l, info, hooks.display);
        // Only a read identity block tells the model; a detector of another
        // model answered as well.
        identified = id == LR::Success || id == LR::WrongModel;
        return id;
    }, &ctx);
    if (identified && hooks.identified)
        hooks.identified(info);
    if (r != LR::Success)
        return r;
    const FirmwareHeader header = ReadFirmwareHeader(image);
    const FirmwareFit fit = CompareFirmwareVersions(header, info);
    bool confirmed = false;
    if (fit == FirmwareFit::Downgrade && hooks.confirmDowngrade)
        ctx.Ask([&] { confirmed = hooks.confirmDowngrade(header, info); });
    return FirmwareFitResult(fit, confirmed);
}

FirmwareTransferOutcome TransferFirmwareBlocks(TComSGD& link, OperationContext& ctx, const QByteArray& image)
{
    FirmwareTransferOutcome out;
    if (image.size() != kFirmwareImageSize) {
        out.result = LR::FirmwareFileSize;
        return out;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(image.constData());
    LinkResult r = link.BeginFirmwareUpgrade();
    out.lastExchange = r;
    if (r == LR::Success)
        ctx.ReportProgress(0, kFirmwareImageSize);
    for (int block = 0; r == LR::Success && block < kFirmwareBlocks; ++block) {
        if (ctx.Cancelled()) {
            r = LR::FirmwareCancelled;
            break;
        }
        r = link.WriteFirmwareBlock(std::uint8_t(block), data + block * kFirmwareBlockSize);
        out.lastExchange = r;
        if (r == LR::Success) {
            ++out.blocksSent;
            ctx.ReportProgress(std::int64_t(out.blocksSent) * kFirmwareBlockSize, kFirmwareImageSize);
        }
    }
    if (r == LR::Success) {
        const LinkResult end = link.EndFirmwareUpgrade();
        out.lastExchange = end;
        if (end != LR::Success)
            r = LR::FirmwareEndFailed;
    }
    out.result = r;
    return out;
}

LinkResult RunFirmwareTransfer(TComSGD& link, OperationContext& ctx, QByteArray image)
{
    if (image.size() != kFirmwareImageSize)
        return LR::FirmwareFileSize;
    // Cancelled before it started (during the check or the question): the
    // detector is not even asked to begin, so its firmware stays untouched.
    if (ctx.Cancelled())
        return LR::FirmwareCancelled;
    // The connection ends with the result of the last exchange, so that a
    // detector that answered it (also before a Cancel) is signed off; the
    // transfer's own result is returned.
    std::optional<LinkResult> transfer;
    const LinkResult r = RunDeviceOperation(link, Operations::FirmwareUpgrade, [&](TComSGD& l) {
        const FirmwareHeader header = ReadFirmwareHeader(image);
        OperationDraft* draft = CurrentOperationDraft();
        if (draft) {
            draft->firmwareHeader = image.left(kFirmwareBlockSize);
            draft->firmwareCrc = header.bodyCrc;
        }
        const FirmwareTransferOutcome out = TransferFirmwareBlocks(l, ctx, image);
        transfer = out.result;
        if (draft && out.result == LR::Success)
            draft->firmwareAfter = header.version;
        return out.lastExchange;
    }, &ctx);
    return transfer ? *transfer : r;
}
