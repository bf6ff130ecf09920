#pragma once
// A simulated detector on a fresh pseudo-terminal as the one bridge port: the
// link reaches it through the normal search of Connect and the same serial
// code as a real bridge, and no real bridge takes part.
#include <functional>
#include <memory>

#include "BridgeFake.h"
#include "SGDComms.h"
#include "SimDetector.h"
#include "SimOptions.h"

struct SimOnBridge {
    SimDetector sim;
    FakeBridgeGuard guard;
    TComSGD link;
    int port = 0;  // the bridge port number of the detector

    explicit SimOnBridge(const SimDetector::Options& options = UnpacedSim(),
                         std::unique_ptr<SerialPort> serial = CreateSystemSerialPort())
        : sim(options), link(std::move(serial))
    {
        port = AddExtraBridgePort(sim.slavePath());
        SetOnlyExtraBridgePorts(true);
        RememberedPort = 0;
    }

    // The faults that set switches on; all others off.
    void faults(const std::function<void(SimFaults&)>& set)
    {
        SimFaults f;
        set(f);
        sim.setFaults(f);
    }
};

// The same, connected for the whole test and disconnected at its end.
struct ConnectedSim : SimOnBridge {
    explicit ConnectedSim(const SimDetector::Options& options = UnpacedSim(),
                          std::unique_ptr<SerialPort> serial = CreateSystemSerialPort())
        : SimOnBridge(options, std::move(serial))
    {
        EXPECT_EQ(link.Connect(RememberedPort, 2.0f), 0);
    }
    ~ConnectedSim() { link.Disconnect(0); }
};
