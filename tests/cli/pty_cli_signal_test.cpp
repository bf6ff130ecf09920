// Ctrl-C (SIGINT) and SIGTERM sent to a running lumaro-cli process at the
// moments where it waits on the detector: the command ends after the step in
// flight, a detector that was answering gets its sign-off, and the exit
// status says which signal stopped it (gas-log, whose usual end is Ctrl-C,
// ends with 0 once it had readings).
#include <gtest/gtest.h>

#ifndef _WIN32

#include <csignal>
#include <functional>

#include <QDir>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "CommandCodes.h"
#include "FileTargets.h"
#include "HistoryStore.h"
#include "SimDetector.h"
#include "SimOptions.h"

namespace {

int ReadingLines(const QByteArray& out)
{
    return int(out.count(" s  gas "));
}

struct Case {
    const char* moment;
    QStringList args;
    SimDetector::Options options;
    SimFaults faults;
    // When to send the signal: what the detector has seen, what was printed.
    std::function<bool(const SimCounters&, const QByteArray& out)> ready;
    int signal;
    int exitCode;
    const char* said;  // on standard error; empty for nothing
    int signOffs;
};

SimFaults Silent()
{
    SimFaults f;
    f.silent = true;
    return f;
}

// Every reply of these commands comes this much later: the operation stays
// between two steps long enough for the signal to arrive there.
SimFaults Slowed(std::initializer_list<std::uint8_t> commands, int ms)
{
    SimFaults f;
    for (std::uint8_t c : commands)
        f.commandDelayMs[c] = ms;
    return f;
}

SimDetector::Options WakingLate(int ms)
{
    SimDetector::Options o = UnpacedSim();
    o.wakeDelayMs = ms;
    return o;
}

bool Waking(const SimCounters& c, const QByteArray&) { return c.wakeFrames >= 10; }

TEST(CliSignals, EndTheStepInFlightSignOffAndGiveTheSignalsStatus)
{
    const Case cases[] = {
        {"wake-up of a silent detector", {"info"}, UnpacedSim(), Silent(), Waking, SIGINT, 130, "lumaro-cli: LinkResult 134: the operation was cancelled", 0},
        {"wake-up of a silent detector", {"event-log"}, UnpacedSim(), Silent(), Waking, SIGTERM, 143, "LinkResult 134", 0},
        {"status log download", {"status-log"}, UnpacedSim(), Slowed({Cmd::ReadBlock}, 40),
         // the two pages' blocks and the first block of the log
         [](const SimCounters& c, const QByteArray&) { return c.blockReads >= 3; }, SIGINT, 130, "LinkResult 134", 1},
        {"EEPROM dump", {"eeprom"}, UnpacedSim(), Slowed({Cmd::ReadBlock}, 30),
         [](const SimCounters& c, const QByteArray&) { return c.blockReads >= 2; }, SIGTERM, 143, "LinkResult 134", 1},
        {"gas-log's start reads", {"gas-log"}, WakingLate(1500),
         Slowed({Cmd::ReadDeviceInfo, Cmd::SelectSettingsPage, Cmd::SelectSensorPage, Cmd::ReadBlock}, 40),
         [](const SimCounters& c, const QByteArray&) { return c.commands[Cmd::ReadDeviceInfo] >= 1; }, SIGINT, 130,
         "LinkResult 134", 1},
        {"gas-log's first wake-up", {"gas-log"}, UnpacedSim(), Silent(), Waking, SIGTERM, 143, "LinkResult 134", 0},
        // A run longer than 2^31 ms runs (it once ended at once, without a reading).
        {"gas-log's run", {"gas-log", "--seconds", "2500000"}, UnpacedSim(), {},
         [](const SimCounters&, const QByteArray& out) { return ReadingLines(out) >= 2; }, SIGTERM, 0, "", 2},
        {"gas-log's run", {"gas-log"}, UnpacedSim(), {},
         [](const SimCounters&, const QByteArray& out) { return ReadingLines(out) >= 2; }, SIGINT, 0, "", 2},
        {"a calibration being watched", {"calibrate", "--span", "--expired-gas-ok"}, UnpacedSim(), {},
         [](const SimCounters& c, const QByteArray&) { return c.commands[Cmd::CalibrateSpan] >= 1; }, SIGINT, 130,
         "interrupted", 2},
        // The detector is left as it was: the reading of the gas channel goes
        // on until the signal, then the sign-off.
        {"a bump test", {"bump", "--expired-gas-ok"}, UnpacedSim(), {},
         [](const SimCounters& c, const QByteArray&) { return c.commands[Cmd::ChannelValue] >= 2; }, SIGTERM, 143,
         "LinkResult 134", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.moment) + ", " + c.args.join(' ').toStdString() + ", signal " +
                     std::to_string(c.signal));
        SimDetector sim(c.options);
        sim.withState([](SimState& s) { s.calibrationSeconds = 120; });
        sim.setFaults(c.faults);
        QTemporaryDir dir;
        RunningCli cli(QStringList{"--port", sim.slavePath()} + c.args, dir.path());
        ASSERT_TRUE(cli.WaitUntil([&] { return c.ready(sim.counters(), cli.out()); }))
            << cli.out().constData() << cli.err().constData();
        ASSERT_EQ(::kill(pid_t(cli.pid()), c.signal), 0);
        const CliResult r = cli.Finish();

        EXPECT_EQ(r.exitCode, c.exitCode) << r.out.constData() << r.err.constData();
        if (*c.said)
            EXPECT_TRUE(r.err.contains(c.said)) << r.err.constData();
        else
            EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        EXPECT_EQ(sim.counters().signOffs, c.signOffs);
        // A cancelled download leaves no file, not even a partial one.
        EXPECT_TRUE(EntriesBesideHistory(dir.path(), QDir::Files | QDir::Hidden).isEmpty());
        // The operation the signal ended is recorded all the same.
        HistoryStore store(QDir(dir.path()).filePath(QStringLiteral("LUMARO.DB")));
        EXPECT_FALSE(store.list({}, 0).empty());
    }
}

}  // namespace

#endif
