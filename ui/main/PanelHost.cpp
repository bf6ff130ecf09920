/*
 * Joins panels to the window's operation frame: one helper wraps a panel's commands in a device
 * connection, the other hands pages over to the window's thread.
 */
#include "PanelHost.h"

std::optional<LinkResult> PanelHost::RunConnected(int operationText, const DeviceOperation& op,
                                                  const Commands& commands, const OperationStyle& style)
{
    // op is captured by reference, so it must outlive the steps; commands is copied.
    return RunOperation(
        operationText,
        [&op, commands](TComSGD& link, OperationContext& ctx) {
            return RunDeviceOperation(link, op, [&](TComSGD& l) { return commands(l, ctx); }, &ctx);
        },
        style);
}

void TakeAndShowPages(PanelHost& host, const PageImage& pages)
{
    OperationRunner::onWindowThread([&] { host.TakeDetectorPages(pages); });
}
