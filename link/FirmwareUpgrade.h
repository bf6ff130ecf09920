#pragma once
// The firmware upgrade on the link's thread: the check before it (one short
// connection: identify, compare versions, ask about a downgrade) and the
// transfer (a second connection: begin, 256 blocks of 128 bytes in order,
// the closing command). Shared by the window and the command line.
#include <cstdint>
#include <functional>

#include <QByteArray>

#include "Firmware.h"
#include "OperationContext.h"
#include "SGDComms.h"
#include "Sequences.h"

struct FirmwareCheckHooks {
    // What the identification shows on the way (the window's identity label).
    IdentityDisplay display;
    // Called on the link's thread once the identity block was read, before
    // the versions are compared (e.g. to show both versions).
    std::function<void(const DeviceInfo& detector)> identified;
    // Asked through OperationContext::Ask when the image is older than the
    // detector's firmware; true goes on with it. When empty, the downgrade
    // is declined.
    std::function<bool(const FirmwareHeader& image, const DeviceInfo& detector)> confirmDowngrade;
};

// The check before an upgrade: one connection (RunDeviceOperation) to
// identify, then compare the image (exactly 32768 bytes) with the detector:
// 133 when a detector version is below the image's minimum, 132 when a
// downgrade was not confirmed, else the link's result or 0.
LinkResult CheckFirmwareCompatibility(TComSGD& link, OperationContext& ctx, const QByteArray& image,
                                      const FirmwareCheckHooks& hooks = {});

struct FirmwareTransferOutcome {
    LinkResult result = LR::Success;
    // The result of the last exchange with the detector: a detector that
    // answered it gets its sign-off, also after a Cancel.
    LinkResult lastExchange = LR::Success;
    int blocksSent = 0;  // blocks the detector acknowledged
};

// Inside an open connection: BeginFirmwareUpgrade, then blocks 0 to 255 in
// order, each with the link's three tries. Cancel is read before every block
// and ends the transfer with 134 once the block in flight is done, without
// the closing command. A failed block stops before the next one is sent.
// After the last block EndFirmwareUpgrade; its failure gives 135. Progress is
// reported as bytes acknowledged of 32768 after each block.
FirmwareTransferOutcome TransferFirmwareBlocks(TComSGD& link, OperationContext& ctx, const QByteArray& image);

// The transfer over one connection (RunDeviceOperation). The image is the
// caller's copy: whatever is loaded meanwhile, this one is sent. A Cancel that came before the connection gives 134 with
// nothing sent; an image of another size gives 129 with nothing sent.
LinkResult RunFirmwareTransfer(TComSGD& link, OperationContext& ctx, QByteArray image);
