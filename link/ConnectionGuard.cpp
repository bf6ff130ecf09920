#include "ConnectionGuard.h"

LinkResult RunInConnection(TComSGD& link, std::uint8_t preferredPort, float wakeSeconds,
                           const std::function<LinkResult(TComSGD&)>& commands)
{
    bool connected = false;
    LinkResult r = LR::Success;
    try {
        r = link.Connect(preferredPort, wakeSeconds);
        connected = r == LR::Success;
        if (connected && commands)
            r = commands(link);
    } catch (const PortError&) {
        link.Disconnect(LR::PortError);
        throw;
    } catch (...) {
        // Disconnect signs off exactly after the results of an answering
        // detector; the last exchange tells whether it still was.
        link.Disconnect(connected ? link.LastExchange() : LinkResult(LR::PortError));
        throw;
    }
    link.Disconnect(r);
    return r;
}
