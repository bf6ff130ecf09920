// The connection guard against the simulated detector: whatever fails on the
// PC's side, a detector that was answering is signed off and the port closed;
// a failed port is closed without one.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "CommandCodes.h"
#include "ConnectionGuard.h"
#include "SimOnBridge.h"

namespace {

using Bench = SimOnBridge;

TEST(ConnectionGuard, EepromDumpToAFileThatCannotBeCreatedStillSignsOff)
{
    QTemporaryDir dir;
    Bench b;
    const QString name = dir.filePath(QStringLiteral("no/such/folder/dump.csv"));
    try {
        RunInConnection(b.link, 0, 2.0f, [&](TComSGD& l) { return l.DumpEeprom(name); });
        FAIL() << "no FileError";
    } catch (const FileError& e) {
        EXPECT_EQ(e.where(), name);
    }
    EXPECT_EQ(b.sim.counters().signOffs, 1);
    EXPECT_FALSE(b.sim.state().awake);
    EXPECT_FALSE(b.link.Port().isOpen());
}

TEST(ConnectionGuard, SignOffFollowsTheLastExchangeWhenAnExceptionPasses)
{
    struct Case {
        const char* what;
        std::function<LinkResult(TComSGD&)> commands;
        int signOffs;
    };
    const Case cases[] = {
        // The detector answered (even with a refusal): it is signed off.
        {"after a read", [](TComSGD& l) -> LinkResult {
             DeviceInfo info{};
             l.ReadDeviceInfo(info);
             throw std::runtime_error("window gone");
         }, 1},
        {"after a refusal", [](TComSGD& l) -> LinkResult {
             l.SetPowerMode(Cmd::PowerMode14);  // refused by the fault plan below
             throw std::runtime_error("window gone");
         }, 1},
        // The detector stopped answering: nothing to sign off.
        {"after silence", [](TComSGD& l) -> LinkResult {
             SensorValue v{};
             l.ReadSensorValue(v, 0);  // never answered
             throw std::runtime_error("window gone");
         }, 0},
        // The port itself failed.
        {"a port error", [](TComSGD&) -> LinkResult {
             throw PortError(ErrorKind::DeviceGone, 5, QStringLiteral("gone"), QStringLiteral("/dev/x"));
         }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        SimFaults f;
        f.nakCommands = {std::uint8_t{Cmd::PowerMode14}};
        f.silentCommands = {std::uint8_t{Cmd::ChannelValue}};
        b.sim.setFaults(f);
        EXPECT_ANY_THROW(RunInConnection(b.link, 0, 2.0f, c.commands));
        EXPECT_EQ(b.sim.counters().signOffs, c.signOffs);
        EXPECT_FALSE(b.link.Port().isOpen());
    }
}

TEST(ConnectionGuard, ResultsEndTheConnectionAsDisconnectDecides)
{
    Bench b;
    // A detector that never wakes: the result of the wake-up, no sign-off,
    // no commands.
    b.sim.setFaults([] { SimFaults f; f.silent = true; return f; }());
    int ran = 0;
    EXPECT_EQ(RunInConnection(b.link, 0, 0.1f, [&](TComSGD&) { ++ran; return LinkResult(0); }), LR::NoWakeUp);
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(b.link.Port().isOpen());

    b.sim.setFaults({});
    EXPECT_EQ(RunInConnection(b.link, 0, 2.0f, [](TComSGD& l) { return l.SetPowerMode(0x15); }), LR::Error);
    EXPECT_EQ(b.sim.counters().signOffs, 1);
    EXPECT_FALSE(b.link.Port().isOpen());
}

}  // namespace
