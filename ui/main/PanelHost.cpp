#include "PanelHost.h"

#include "IdentityStep.h"

LinkResult InConnection(TComSGD& link, const std::function<LinkResult(TComSGD&)>& commands)
{
    return RunDeviceOperation(link, RememberedPort, commands, 5.0f);
}

IdentifyStep WindowIdentify(PanelHost& host)
{
    return [&host](TComSGD& link, DeviceInfo& info) { return host.IdentifyDevice(link, kExpectedModel, info); };
}

void TakeAndShowPages(PanelHost& host, const PageImage& pages)
{
    OperationRunner::onWindowThread([&] {
        host.setPageImage(pages);
        host.ShowDeviceSettings();
    });
}
