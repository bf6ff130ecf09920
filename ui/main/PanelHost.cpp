#include "PanelHost.h"

#include "IdentityStep.h"

LinkResult InConnection(TComSGD& link, const std::function<LinkResult(TComSGD&)>& commands)
{
    return RunDeviceOperation(link, RememberedPort, commands, 5.0f);
}
