// The one connection path against the simulated detector: whatever fails on
// the PC's side, a detector that was answering is signed off and the port
// closed; a failed port is closed without one; the operation's observer
// hears of the connection and of its end.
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
        RunDeviceOperation(b.link, Operations::EepromRead, [&](TComSGD& l) { return l.DumpEeprom(name); });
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
        EXPECT_ANY_THROW(RunDeviceOperation(b.link, Operations::ReadDevice, c.commands));
        EXPECT_EQ(b.sim.counters().signOffs, c.signOffs);
        EXPECT_FALSE(b.link.Port().isOpen());
    }
}

// What an observer of the operations heard, in order.
struct RecordingObserver : OperationObserver {
    std::vector<std::string> heard;
    void Connected(const DeviceOperation& op, TComSGD& link) override
    {
        heard.push_back(std::string("connected ") + op.name + (link.Port().isOpen() ? " open" : " closed"));
    }
    void Closed(const DeviceOperation& op, LinkResult result, OperationDraft&) override
    {
        heard.push_back(std::string("closed ") + op.name + " " + std::to_string(result));
    }
};

TEST(ConnectionGuard, ResultsEndTheConnectionAsDisconnectDecidesAndTheObserverHearsOfEach)
{
    struct Case {
        const char* what;
        bool bridge;  // the simulated detector is listed as a bridge port
        std::function<LinkResult(TComSGD&)> commands;
        LinkResult result;
        int signOffs;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"success", true, [](TComSGD& l) { DeviceInfo info{}; return l.ReadDeviceInfo(info); }, 0, 1,
         {"connected logo open", "closed logo 0"}},
        {"a refusal", true, [](TComSGD& l) { return l.SetPowerMode(0x15); }, LR::Error, 1,
         {"connected logo open", "closed logo 177"}},
        // No bridge: nothing is opened and the commands do not run.
        {"no bridge", false, [](TComSGD&) -> LinkResult { ADD_FAILURE() << "ran"; return 0; }, LR::NoBridge, 0,
         {"closed logo 255"}},
        {"an exception", true, [](TComSGD&) -> LinkResult { throw PortError(ErrorKind::DeviceGone, 5, QStringLiteral("gone"), QStringLiteral("/x")); },
         LR::PortError, 0, {"connected logo open", "closed logo 161"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        if (!c.bridge)
            ClearExtraBridgePorts();
        RecordingObserver observer;
        DirectOperationContext ctx;
        ctx.setObserver(&observer);
        LinkResult r = 0;
        try {
            r = RunDeviceOperation(b.link, Operations::Logo, c.commands, &ctx);
        } catch (const PortError&) {
            r = LR::PortError;
        }
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(observer.heard, c.heard);
        EXPECT_EQ(b.sim.counters().signOffs, c.signOffs);
        EXPECT_FALSE(b.link.Port().isOpen());
    }
    // Without a context (or without an observer on it) the path runs the same.
    Bench b;
    EXPECT_EQ(RunDeviceOperation(b.link, Operations::Logo, {}), 0);
    EXPECT_EQ(b.sim.counters().signOffs, 1);
}

}  // namespace
