#pragma once
// The identification step that most device operations run first, and the
// order of steps of a single device operation, both without widgets.
#include <cstdint>
#include <functional>

#include "GlobalUtils.h"
#include "SGDComms.h"

// Clears the identity label, reads the identity block; on success shows it
// (showIdentity: the window sets the label and keeps the life counter) and
// then checks the model code. Needs an open connection. A failed read leaves
// showIdentity uncalled and returns its result unchanged.
LinkResult IdentifyDevice(TComSGD& link, std::uint8_t expected, DeviceInfo& out,
                          const std::function<void()>& clearIdLabel,
                          const std::function<void(const DeviceInfo&)>& showIdentity);

// The connection guard (RunInConnection) with the window's wake-up time of 5
// seconds; preferredPort is usually RememberedPort. Meant to be the steps
// passed to OperationRunner::run.
LinkResult RunDeviceOperation(TComSGD& link, std::uint8_t preferredPort,
                              const std::function<LinkResult(TComSGD&)>& commands,
                              float wakeSeconds = 5.0f);
