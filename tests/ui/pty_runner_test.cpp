// OperationRunner and the identification step against a simulated detector on
// a fresh pseudo-terminal, through the normal bridge search and Connect.
#include <algorithm>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include "ConnectionGuard.h"
#include "OperationRunner.h"
#include "Sequences.h"
#include "SimDetector.h"
#include "SimOptions.h"
#include "USBtoUART.h"

namespace {

// QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these need
// static storage.
int argc = 1;
char arg0[] = "pty_runner_test";
char* argv[] = {arg0, nullptr};

class PtyRunnerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt allows one application object per process. The static pointer makes it once and it is
        // not deleted, so it outlasts the tests that need its event loop.
        static QCoreApplication* app = new QCoreApplication(argc, argv);
        (void)app;
    }
    // The given path is the one bridge port the search lists.
    void UseOnlyPort(const QString& path)
    {
        UseOnlyBridgePort(path);
        // Zeroed so that a port number remembered by an earlier test does not carry over into this
        // search.
        RememberedPort = 0;
    }
    void TearDown() override
    {
        // The bridge port settings and the remembered port are global, so they are put back here
        // even when a test stops at a failed assertion.
        ClearExtraBridgePorts();
        SetOnlyExtraBridgePorts(false);
        RememberedPort = 0;
    }
};

// How long the window's loop may go without a turn meanwhile is measured by
// bench/window_bench.cpp.
TEST_F(PtyRunnerTest, SilentDetectorGives160AndTheWindowLoopServesClicksMeanwhile)
{
    SimDetector sim(UnpacedSim());
    SimFaults faults;
    faults.silent = true;
    sim.setFaults(faults);
    UseOnlyPort(sim.slavePath());
    OperationRunner runner;

    // A click on another device button while the Connect waits.
    bool secondRefused = false;
    bool secondTried = false;
    // Fires on the window's thread from the loop that run() keeps turning while the steps wait on
    // the worker. The Connect must still be waiting after these 1000 ms, or the second run would
    // not meet a busy runner. An empty optional is the refusal.
    QTimer::singleShot(1000, [&] {
        secondTried = true;
        secondRefused = !runner.run([](TComSGD&) { return LinkResult(0); }).has_value();
    });

    bool identityShown = false;
    const auto out = runner.run([&](TComSGD& link) {
        DeviceInfo info{};
        return RunDeviceOperation(link, Operations::ReadDevice, [&](TComSGD& l) {
            return IdentifyDevice(l, info, IdentityDisplay{{}, [&](const DeviceInfo&) { identityShown = true; }});
        });
    });

    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->result, LR::NoWakeUp);
    // A detector that does not answer is a link result, not a platform error, so the outcome
    // carries a code and no failure.
    EXPECT_FALSE(out->failure.has_value());
    // Tells a timer that never fired from a second operation that was wrongly accepted.
    EXPECT_TRUE(secondTried);
    EXPECT_TRUE(secondRefused);
    EXPECT_FALSE(identityShown);
    EXPECT_EQ(sim.counters().signOffs, 0);  // no sign-off after a failed wake-up
    EXPECT_GT(sim.counters().wakeFrames, 0);
    EXPECT_FALSE(runner.busy());
}

// Pairs the model code the simulated detector reports with the result the identification must end
// with.
struct IdentityCase {
    std::uint8_t model;
    LinkResult result;
};

TEST_F(PtyRunnerTest, IdentityIsShownOnTheWindowThreadBeforeTheModelCheck)
{
    for (const IdentityCase c : {IdentityCase{1, LR::Success}, IdentityCase{2, LR::WrongModel}}) {
        SCOPED_TRACE(c.model);
        SimDetector::Options options = UnpacedSim();
        options.modelCode = c.model;
        // A new detector for each model, so its sign-off counter starts afresh and the expected 1
        // counts this operation alone.
        SimDetector sim(options);
        UseOnlyPort(sim.slavePath());
        OperationRunner runner;

        std::vector<QString> events;
        DeviceInfo info{};
        const auto out = runner.run([&](TComSGD& link) {
            return RunDeviceOperation(link, Operations::ReadDevice, [&](TComSGD& l) {
                IdentityDisplay display;
                display.clear = [&] {
                    // The call returns only after the window's thread has run the function, so
                    // events is touched by one thread at a time and needs no lock.
                    OperationRunner::onWindowThread([&] { events.push_back(QStringLiteral("clear")); });
                };
                display.show = [&](const DeviceInfo& shown) {
                    OperationRunner::onWindowThread([&] {
                        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
                        events.push_back(QStringLiteral("show %1").arg(shown.ModelCode));
                    });
                };
                return IdentifyDevice(l, info, display);
            });
        });
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(out->result, c.result);
        // For model 2 the list is "clear", "show 2" although the result is WrongModel: the
        // identity reaches the window before the model is refused.
        EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("clear"), QStringLiteral("show %1").arg(c.model)}));
        EXPECT_EQ(info.ModelCode, c.model);
        EXPECT_EQ(info.LifeCounter, sim.state().info.LifeCounter);
        // 0 and 146 both end with the sign-off.
        EXPECT_EQ(sim.counters().signOffs, 1);
        // The port stays remembered after a refused model as well, since the detector did answer
        // there.
        EXPECT_NE(RememberedPort, 0);
    }
}

TEST_F(PtyRunnerTest, PortThatCannotBeOpenedIsReportedAndTheNextOperationWorks)
{
    UseOnlyPort(QStringLiteral("/nonexistent/ttyLUMARO"));
    OperationRunner runner;
    // The body can stay empty because opening the port fails before any body is needed.
    const auto failed = runner.run([](TComSGD& link) { return RunDeviceOperation(link, Operations::ReadDevice, {}); });
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->result, LR::PortError);
    ASSERT_TRUE(failed->failure.has_value());
    EXPECT_EQ(failed->failure->kind, ErrorKind::NotFound);
    EXPECT_EQ(failed->failure->where, QStringLiteral("/nonexistent/ttyLUMARO"));
    // The link outlives the operation that failed, so its port must be left closed for the next
    // one.
    EXPECT_FALSE(runner.link()->Port().isOpen());

    // The same runner goes on with a working port, which shows that the failure left it neither
    // busy nor tied to the old path.
    SimDetector sim(UnpacedSim());
    UseOnlyPort(sim.slavePath());
    const auto ok = runner.run([](TComSGD& link) {
        return RunDeviceOperation(link, Operations::ReadDevice, [](TComSGD& l) {
            DeviceInfo info{};
            return l.ReadDeviceInfo(info);
        });
    });
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->result, LR::Success);
}

}  // namespace
