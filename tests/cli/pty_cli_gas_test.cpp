// lumaro-cli gas-log and calibrate as processes against a simulated detector
// served from this process on a fresh pseudo-terminal.
#include <gtest/gtest.h>

#include <csignal>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "SimDetector.h"
#include "SimOptions.h"

namespace {

// The two prepends run in reverse, so the program sees "--port PATH" ahead of the caller's
// arguments. A start that fails is recorded as a test failure here, but the call still goes on to
// FinishCliProcess.
CliResult RunCli(const SimDetector& sim, QStringList args, int timeoutMs = 60000)
{
    EnsureApp();
    QProcess p;
    args.prepend(sim.slavePath());
    args.prepend(QStringLiteral("--port"));
    p.start(QStringLiteral(LUMARO_CLI_PATH), args);
    EXPECT_TRUE(p.waitForStarted());
    return FinishCliProcess(p, timeoutMs);
}

// Only the first character of the separator counts. Blank lines are dropped at the end alone, so
// "a\n\nb\n" gives three entries, and a text of nothing but line ends gives an empty list. The
// '\r' of a CSV line stays on its entry.
QList<QByteArray> Lines(const QByteArray& text, const char* separator = "\n")
{
    QList<QByteArray> lines = text.split(separator[0]);
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

TEST(CliGasLog, SecondsAndCsvWithoutBattery)
{
    SimDetector sim(UnpacedSim());
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("run.csv"));
    const CliResult r = RunCli(sim, {"gas-log", "--seconds", "3", "-o", csv, "--no-battery"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QList<QByteArray> out = Lines(r.out);
    ASSERT_EQ(out.size(), 4) << r.out.constData();  // the detector line and three readings
    EXPECT_TRUE(out[1].contains("gas 0.0  peak 6  flags -  battery -  temperature 21.5")) << out[1].constData();

    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QList<QByteArray> lines = Lines(bytes);
    // Eleven lines come before the first row, so lines[11] is the first reading and the three
    // seconds give three rows.
    ASSERT_EQ(lines.size(), 11 + 3) << bytes.constData();
    EXPECT_EQ(lines[0], QByteArray("Product,Halvex QOR Single Gas Detector\r"));
    // Trimming takes off the '\r', which would otherwise stay on the last field.
    const QList<QByteArray> row = lines[11].trimmed().split(',');
    ASSERT_EQ(row.size(), 15);
    // Leaving out the battery empties its field but does not remove it: the row keeps 15 fields
    // and the temperature stays at index 13.
    EXPECT_EQ(row[11], QByteArray());
    EXPECT_EQ(row[13], QByteArray("21.5"));
    EXPECT_EQ(sim.counters().commands[0x22], 0);
    // One sign-off ends the start reads, the other the run itself.
    EXPECT_EQ(sim.counters().signOffs, 2);
}

#ifndef _WIN32
// A detector that goes silent mid-run is woken again every 3 s; a run that
// ends while it still does not answer lost it for good and exits 1, one whose
// detector answered again ends as usual.
TEST(CliGasLog, ARunThatLostTheDetectorForGoodExitsOne)
{
    struct Case {
        const char* what;
        QStringList args;
        bool answersAgain;
        int exitCode;
        int signOffs;  // the start reads', and the run's when the detector answers at its end
    };
    const Case cases[] = {
        {"ended by Ctrl-C", {"gas-log"}, false, 1, 1},
        {"ended by --seconds", {"gas-log", "--seconds", "4"}, false, 1, 1},
        {"answering again before Ctrl-C", {"gas-log"}, true, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new detector for each row starts the counters at zero, so the sign-offs checked at the
        // end belong to this row alone.
        SimDetector sim(UnpacedSim());
        RunningCli cli(QStringList{"--port", sim.slavePath()} + c.args);
        // Counts over everything printed so far, so each call can only return the same number or a
        // higher one.
        auto readings = [&] { return int(cli.out().count(" s  gas ")); };
        ASSERT_TRUE(cli.WaitUntil([&] { return readings() >= 2; })) << cli.out().constData();
        SimFaults silent;
        silent.silent = true;
        // Taken before the detector goes silent, so that a wake-up sent right after setFaults
        // still counts as a new one.
        const int wakeFrames = sim.counters().wakeFrames;
        sim.setFaults(silent);
        // The re-wake after the failed read cycle is under way.
        ASSERT_TRUE(cli.WaitUntil([&] { return sim.counters().wakeFrames > wakeFrames; }));
        if (c.answersAgain) {
            sim.setFaults({});
            // Counted once the faults are cleared: one more reading than this shows that the run
            // has recovered before Ctrl-C is sent.
            const int before = readings();
            ASSERT_TRUE(cli.WaitUntil([&] { return readings() > before; })) << cli.out().constData();
        }
        // A bare gas-log has no end of its own and needs the signal; the row with --seconds stops
        // by itself.
        if (c.args.size() == 1) {
            ASSERT_EQ(::kill(pid_t(cli.pid()), SIGINT), 0);
        }
        const CliResult r = cli.Finish(30000);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.constData();
        if (c.exitCode == 1)
            EXPECT_TRUE(r.err.startsWith("lumaro-cli: the detector stopped answering and did not answer the wake-ups"))
                << r.err.constData();
        else
            EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        EXPECT_EQ(sim.counters().signOffs, c.signOffs);
    }
}
#endif

// The parent folders do not exist, so creating the file fails whatever rights the test runs with,
// even as root.
TEST(CliGasLog, CsvThatCannotBeCreated)
{
    SimDetector sim(UnpacedSim());
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("no/such/folder/run.csv"));
    const CliResult r = RunCli(sim, {"gas-log", "--seconds", "1", "-o", csv});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(csv.toUtf8())) << r.err.constData();
}

TEST(CliCalibrate, ExitStatusFollowsTheDetectorsResult)
{
    using Step = SimCalibrationScriptStep;
    struct Case {
        const char* option;
        std::vector<Step> script;
        // Command codes the simulated detector refuses; empty in the rows where the outcome comes
        // from the script or from plain acceptance.
        std::set<std::uint8_t> nak;
        int exitCode;
        const char* said;
    };
    // In the script's status bytes 0x80 is the progress bit and 0x08 the fail bit. A fail bit
    // counts only after progress has been seen: 0x08, 0x08, 0x80, 0x00 passes, while 0x08, 0x80,
    // 0x08 fails.
    const Case cases[] = {
        {"--full", {{0x80}, {0x80}, {0x00}}, {}, 0, "Calibration passed"},
        {"--span", {{0x80}, {0x08}}, {}, 1, "reported the calibration as failed"},
        // The fail bit of an earlier calibration, the progress bit a moment late.
        {"--span", {{0x08, false, false, true}, {0x08, false, false, true}, {0x80}, {0x00}}, {}, 0, "Calibration passed"},
        {"--span", {{0x08, false, false, true}, {0x80}, {0x08}}, {}, 1, "reported the calibration as failed"},
        {"--span", {{0x80}, {0x80}, {0x00, false, true}}, {}, 1, "stopped answering"},
        {"--zero", {}, {}, 0, "accepted the zero calibration"},
        {"--zero", {}, {0x40}, 1, "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        SimDetector sim(UnpacedSim());
        // Script and faults are both in place before the program starts, so its first command
        // already meets them.
        sim.withState([&](SimState& s) { s.calibrationScript = c.script; });
        SimFaults f;
        f.nakCommands = c.nak;
        sim.setFaults(f);
        const CliResult r = RunCli(sim, {"calibrate", c.option, "--expired-gas-ok"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out.constData() << r.err.constData();
        // The streams are joined because a pass is reported as a result and a failure as an error;
        // the row fixes the words, not the stream.
        EXPECT_TRUE((r.out + r.err).contains(c.said)) << r.out.constData() << r.err.constData();
    }
}

}  // namespace
