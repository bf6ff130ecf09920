#include "IdentityStep.h"

LinkResult IdentifyDevice(TComSGD& link, std::uint8_t expected, DeviceInfo& out,
                          const std::function<void()>& clearIdLabel,
                          const std::function<void(const DeviceInfo&)>& showIdentity)
{
    if (clearIdLabel)
        clearIdLabel();
    const LinkResult r = link.ReadDeviceInfo(out);
    if (r != LR::Success)
        return r;
    if (showIdentity)
        showIdentity(out);
    return CheckModel(out.ModelCode, expected);
}

LinkResult RunDeviceOperation(TComSGD& link, std::uint8_t preferredPort,
                              const std::function<LinkResult(TComSGD&)>& commands, float wakeSeconds)
{
    LinkResult r = LR::Success;
    try {
        r = link.Connect(preferredPort, wakeSeconds);
        if (r == LR::Success && commands)
            r = commands(link);
    } catch (...) {
        // The port is closed again before the error is reported, so the next
        // operation starts from a clean state.
        link.Disconnect(LR::PortError);
        throw;
    }
    link.Disconnect(r);
    return r;
}
