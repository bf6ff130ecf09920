/*
 * Identifies the detector on an open link, and runs an operation's commands inside the connection
 * guard.
 */
#include "IdentityStep.h"

#include "ConnectionGuard.h"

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
    // A detector that fails this check has already been shown, so a call of showIdentity does not
    // mean the model was accepted.
    return CheckModel(out.ModelCode, expected);
}

LinkResult RunDeviceOperation(TComSGD& link, std::uint8_t preferredPort,
                              const std::function<LinkResult(TComSGD&)>& commands, float wakeSeconds)
{
    return RunInConnection(link, preferredPort, wakeSeconds, commands);
}
