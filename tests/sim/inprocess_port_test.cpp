// The simulated detector inside this process, as --simulate uses it: the link
// reaches it by name through the system's port, and the port keeps the serial
// port's contract (one opener, input discarded on open, waits to deadlines).
#include <chrono>

#include <gtest/gtest.h>

#include "SGDComms.h"
#include "Sequences.h"
#include "SimDetector.h"
#include "SimInProcess.h"
#include "SimOptions.h"
#include "USBtoUART.h"

using namespace std::chrono_literals;

namespace {

struct OnlyPort {
    explicit OnlyPort(const QString& device)
    {
        UseOnlyBridgePort(device);
        RememberedPort = 0;
    }
    ~OnlyPort()
    {
        ClearExtraBridgePorts();
        SetOnlyExtraBridgePorts(false);
        RememberedPort = 0;
    }
};

std::unique_ptr<SerialPort> OpenPort(const QString& device)
{
    auto port = CreateSystemSerialPort();
    port->open(device, LineSettings{});
    return port;
}

ErrorKind OpenFailure(const QString& device)
{
    try {
        OpenPort(device);
    } catch (const PortError& e) {
        return e.kind();
    }
    return ErrorKind::Other;
}

}  // namespace

TEST(InProcessPort, TheLinkReadsTheDetectorAtAndWithoutTheLineRate)
{
    for (const bool pacing : {false, true}) {
        SimDetector::Options options = UnpacedSim();
        options.pacing = pacing;
        SimDetector sim(options, SimTransport::InProcess);
        EXPECT_TRUE(sim.slavePath().startsWith(QStringLiteral("sim:")));
        OnlyPort only(sim.slavePath());
        TComSGD link;
        ASSERT_EQ(link.Connect(RememberedPort, 2.0f), 0) << "pacing " << pacing;
        DeviceInfo info{};
        SettingsPage settings{};
        SensorPage sensor{};
        EXPECT_EQ(link.ReadDeviceInfo(info), 0);
        EXPECT_EQ(ReadPagesWithRetries(link, settings, sensor), 0);
        link.Disconnect(0);
        const SimState state = sim.state();
        EXPECT_EQ(QByteArray(info.SerialNumber, sizeof info.SerialNumber),
                  QByteArray(state.info.SerialNumber, sizeof state.info.SerialNumber));
        EXPECT_EQ(EncodeSettingsPage(settings), state.settingsWire);
        EXPECT_EQ(EncodeSensorPage(sensor), state.sensorWire);
        EXPECT_EQ(sim.counters().signOffs, 1);
    }
}

TEST(InProcessPort, OneOpenerAtATimeAndNothingAfterTheDetectorEnds)
{
    QString name;
    {
        SimInProcessLine line;
        name = line.devicePath();
        auto first = OpenPort(name);
        EXPECT_EQ(OpenFailure(name), ErrorKind::Busy);
        first->close();
        EXPECT_NO_THROW(OpenPort(name));
        EXPECT_NE(OpenFailure(QStringLiteral("sim:0")), ErrorKind::Other);  // no such line: the system's not-found
    }
    EXPECT_NE(OpenFailure(name), ErrorKind::Other);
}

TEST(InProcessPort, InputBeforeTheOpenOrAPurgeIsDiscardedAndWaitsKeepTheirDeadlines)
{
    SimInProcessLine line;
    const std::uint8_t stale[] = {0xEA, 0xB5};
    line.write(stale, 2);  // nobody has the line open: lost
    auto port = OpenPort(line.devicePath());
    std::uint8_t buffer[16];
    EXPECT_EQ(port->read(buffer, 16), 0);

    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(port->waitReadable(t0 + 30ms));
    EXPECT_GE(std::chrono::steady_clock::now(), t0 + 30ms);

    line.write(stale, 2);
    port->purgeInput();
    EXPECT_EQ(port->read(buffer, 16), 0);

    // The host's bytes reach the detector's side; a reply of three bytes
    // wakes a wait for three only when all are there.
    const std::uint8_t request[] = {0xA0, 0x00, 0xA0};
    EXPECT_EQ(port->write(request, 3), 3);
    EXPECT_EQ(line.waitReadable(std::chrono::steady_clock::now() + 1s), SimLine::WaitResult::Readable);
    EXPECT_EQ(line.read(buffer, 16), 3);
    line.write(request, 2);
    t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(port->waitForBytes(3, t0 + 30ms));  // two waiting at the deadline
    EXPECT_GE(std::chrono::steady_clock::now(), t0 + 30ms);
    EXPECT_EQ(port->read(buffer, 16), 2);

    port->close();
    EXPECT_THROW(port->write(request, 3), PortError);
    line.stop();
    EXPECT_EQ(line.waitReadable(std::nullopt), SimLine::WaitResult::Stopped);
}
