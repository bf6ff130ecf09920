#include "ConnectionGuard.h"

LinkResult RunDeviceOperation(TComSGD& link, const DeviceOperation& op,
                              const std::function<LinkResult(TComSGD&)>& commands, OperationContext* ctx)
{
    OperationObserver* observer = ctx ? ctx->observer() : nullptr;
    bool connected = false;
    bool ran = false;
    LinkResult r = LR::Success;
    try {
        r = link.Connect(RememberedPort, kWakeUpSeconds);
        connected = r == LR::Success;
        if (connected && observer)
            observer->Connected(op, link);
        if (commands && (connected || (op.retriesWakeUp && r == LR::NoWakeUp))) {
            ran = true;
            r = commands(link);
        }
    } catch (const PortError&) {
        link.Disconnect(LR::PortError);
        if (observer)
            observer->Closed(op, LR::PortError);
        throw;
    } catch (...) {
        // Disconnect signs off exactly after the results of an answering
        // detector; the last exchange tells whether it still was.
        link.Disconnect(connected || ran ? link.LastExchange() : LinkResult(LR::PortError));
        if (observer)
            observer->Closed(op, LR::PortError);
        throw;
    }
    link.Disconnect(r);
    if (observer)
        observer->Closed(op, r);
    return r;
}
