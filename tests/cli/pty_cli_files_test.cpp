// The files of lumaro-cli's log commands and gas-log on real targets: a full
// disk (a small tmpfs in a mount namespace of a script's own), FIFOs with a
// reader, device nodes, and standard output with "-o -".
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "FileTargets.h"
#include "GoldenLogs.h"
#include "LogCsv.h"
#include "SimDetector.h"
#include "SimOptions.h"
#include "TmpfsScript.h"

namespace {

struct Bench {
    QTemporaryDir dir;  // the working folder, without a language: English texts
    SimDetector sim{UnpacedSim()};

    CliResult run(QStringList args)
    {
        args.prepend(sim.slavePath());
        args.prepend(QStringLiteral("--port"));
        return RunCliProcess(args, 60000, dir.path());
    }
    QProcessEnvironment scriptEnvironment() const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("CLI"), QStringLiteral(LUMARO_CLI_PATH));
        env.insert(QStringLiteral("PORT"), sim.slavePath());
        return env;
    }
    QByteArray eepromCsv() const
    {
        const SimState state = sim.state();
        return EepromDumpCsv(QByteArray(reinterpret_cast<const char*>(state.eeprom.data()), 2048));
    }
};

// The system's reason and the hint for a full disk or device, as the line
// after the path gives them.
QByteArray NoSpaceReason()
{
    return QByteArray(": ") + std::strerror(ENOSPC) + " (Error: " + QByteArray::number(ENOSPC) +
           "). The disk is full. Free some space or choose another folder.\n";
}

int Count(const QByteArray& text, const char* what) { return int(text.count(what)); }

TEST(CliFiles, AFullDiskKeepsTheOlderFileAndSaysWhy)
{
    TmpfsScript script;
    if (!script.usable())
        GTEST_SKIP() << script.skipReason().toStdString();
    struct Case {
        const char* args;
        const char* lineStart;  // the error line up to the path
        int connections;        // each ends with the detector's sign-off
    };
    const Case cases[] = {
        {"event-log", "lumaro-cli: Save Event Log: cannot write ", 1},
        {"status-log", "lumaro-cli: Status Reading: cannot write ", 1},
        {"eeprom", "lumaro-cli: EEPROM Read: cannot write ", 1},
        // The header does not fit: said once, the run goes on without it.
        {"gas-log --seconds 1", "lumaro-cli: the CSV file cannot be written, readings go on without it: ", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Bench b;
        QProcessEnvironment env = b.scriptEnvironment();
        env.insert(QStringLiteral("ARGS"), QLatin1String(c.args));
        const CliResult r = script.run(QStringLiteral(R"sh(
printf 'older\r\n' > "$DISK/out.csv"
cat /dev/zero > "$DISK/fill" 2>/dev/null
"$CLI" --port "$PORT" $ARGS -o "$DISK/out.csv"
rc=$?
ls -A "$DISK" > "$OUT/listing"
cp "$DISK/out.csv" "$OUT/after"
exit $rc
)sh"),
                                                 env, b.dir.path());
        EXPECT_EQ(r.exitCode, 1) << r.err.constData();
        const QByteArray path = (script.disk() + QStringLiteral("/out.csv")).toUtf8();
        EXPECT_EQ(r.err, c.lineStart + path + NoSpaceReason());
        EXPECT_EQ(ReadAll(script.out(QStringLiteral("after"))), QByteArray("older\r\n"));
        EXPECT_EQ(ReadAll(script.out(QStringLiteral("listing"))), QByteArray("fill\nout.csv\n"))
            << "no temporary file left behind";
        EXPECT_EQ(b.sim.counters().signOffs, c.connections);
    }
}

// The disk fills up while gas-log runs: the row that does not fit is cut
// back off, the failure is said once, the readings go on, and the run ends
// with exit status 1.
TEST(CliFiles, AFullDiskDuringAGasLogRunIsSaidOnceAndTheReadingsGoOn)
{
    TmpfsScript script;
    if (!script.usable())
        GTEST_SKIP() << script.skipReason().toStdString();
    Bench b;
    // The run is held while the file's last page is filled up to ten bytes
    // and the disk is filled, so the next row is the one that does not fit.
    const CliResult r = script.run(QStringLiteral(R"sh(
"$CLI" --port "$PORT" gas-log -o "$DISK/run.csv" > "$OUT/stdout" 2> "$OUT/stderr" &
pid=$!
wait_for() {
  i=0
  until eval "$1"; do
    i=$((i + 1))
    if [ $i -gt 1200 ]; then kill -9 $pid; echo "timed out: $1" >&2; exit 98; fi
    sleep 0.05
  done
}
rows() { cat "$DISK/run.csv" 2>/dev/null | grep -c '^[0-9][0-9]-[0-9][0-9] '; }
readings() { grep -c ' s  gas ' "$OUT/stdout"; }
wait_for '[ "$(rows)" -ge 1 ]'
kill -STOP $pid
page=$(getconf PAGESIZE)
size=$(wc -c < "$DISK/run.csv")
pad=$((page - size % page - 10))
if [ $pad -lt 0 ]; then pad=$((pad + page)); fi
head -c $pad /dev/zero | tr '\0' 'p' >> "$DISK/run.csv"
cp "$DISK/run.csv" "$OUT/before"
cat /dev/zero > "$DISK/fill" 2>/dev/null
kill -CONT $pid
wait_for 'grep -q "cannot be written" "$OUT/stderr"'
n=$(readings)
wait_for '[ "$(readings)" -ge $((n + 2)) ]'
kill -INT $pid
wait $pid
rc=$?
ls -A "$DISK" > "$OUT/listing"
cp "$DISK/run.csv" "$OUT/after"
exit $rc
)sh"),
                                             b.scriptEnvironment(), b.dir.path());
    const QByteArray err = ReadAll(script.out(QStringLiteral("stderr")));
    EXPECT_EQ(r.exitCode, 1) << r.err.constData() << err.constData();
    EXPECT_EQ(Count(err, "cannot be written"), 1) << err.constData();
    EXPECT_TRUE(err.contains(NoSpaceReason())) << err.constData();
    EXPECT_GE(Count(ReadAll(script.out(QStringLiteral("stdout"))), " s  gas "), 3);
    // Nothing of the row that did not fit stays (the run may have been held
    // between opening the file and writing, and then cuts back to where the
    // file ended at its opening).
    const QByteArray before = ReadAll(script.out(QStringLiteral("before")));
    const QByteArray after = ReadAll(script.out(QStringLiteral("after")));
    EXPECT_TRUE(before.startsWith(after)) << "a cut row stayed";
    EXPECT_TRUE(after.startsWith("Product,Halvex QOR Single Gas Detector\r\n"));
    EXPECT_EQ(ReadAll(script.out(QStringLiteral("listing"))), QByteArray("fill\nrun.csv\n"));
}

// A FIFO or a device is written into and stays what it is.
TEST(CliFiles, FifosAndDevicesAreWrittenIntoNeverReplaced)
{
    enum Target { Fifo, Null, Full };
    struct Case {
        QStringList args;
        Target target;
        int exitCode;
    };
    const Case cases[] = {
        {{"eeprom"}, Fifo, 0},
        {{"gas-log", "--seconds", "2"}, Fifo, 0},
        {{"event-log"}, Null, 0},
        {{"status-log"}, Full, 1},
        {{"gas-log", "--seconds", "1"}, Full, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString() + " into " + std::to_string(int(c.target)));
        Bench b;
        const QString folder = b.dir.filePath(QStringLiteral("targets"));
        QDir().mkpath(folder);
        std::unique_ptr<FifoReader> fifo;
        QString target;
        if (c.target == Fifo) {
            fifo = std::make_unique<FifoReader>(folder + QStringLiteral("/run.csv"));
            ASSERT_TRUE(fifo->made());
            target = fifo->path();
        } else {
            target = DeviceNode(folder, c.target == Null ? "null" : "full");
        }
        const std::string listing = Listing(folder);
        const CliResult r = b.run(QStringList(c.args) << QStringLiteral("-o") << target);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.constData();
        EXPECT_EQ(Listing(folder), listing) << "nothing made beside it";
        if (c.target == Fifo) {
            const QByteArray bytes = fifo->finish();
            EXPECT_TRUE(IsFifo(target));
            if (c.args.first() == QLatin1String("eeprom")) {
                EXPECT_EQ(bytes, b.eepromCsv());
                EXPECT_EQ(r.out, target.toUtf8() + '\n');
            } else {
                EXPECT_TRUE(bytes.startsWith("Product,Halvex QOR Single Gas Detector\r\n")) << bytes.constData();
                EXPECT_EQ(bytes.count("\r\n"), 11 + 2) << bytes.constData();
            }
        } else {
            EXPECT_TRUE(IsCharacterDevice(target));
        }
        if (c.target == Full) {
            EXPECT_TRUE(r.err.contains(target.toUtf8() + NoSpaceReason())) << r.err.constData();
        }
    }
}

// "-o -": the file is what standard output gets; no file named "-".
TEST(CliFiles, DashWritesTheFileToStandardOutput)
{
    Bench b;
    const CliResult eeprom = b.run({"eeprom", "-o", "-"});
    EXPECT_EQ(eeprom.exitCode, 0) << eeprom.err.constData();
    EXPECT_EQ(eeprom.out, b.eepromCsv());

    const CliResult events = b.run({"event-log", "-o", "-"});
    EXPECT_EQ(events.exitCode, 0) << events.err.constData();
    EXPECT_EQ(WithoutRowTimes(events.out), WithoutRowTimes(GoldenLogFile("event_log.csv")));

    // The CSV alone on standard output; the lines for the user beside it.
    const CliResult gas = b.run({"gas-log", "--seconds", "2", "-o", "-"});
    EXPECT_EQ(gas.exitCode, 0) << gas.err.constData();
    EXPECT_TRUE(gas.out.startsWith("Product,Halvex QOR Single Gas Detector\r\n")) << gas.out.constData();
    EXPECT_EQ(gas.out.count("\r\n"), 11 + 2) << gas.out.constData();
    EXPECT_TRUE(gas.err.startsWith("Detector QS00012345")) << gas.err.constData();
    EXPECT_EQ(Count(gas.err, " s  gas "), 2) << gas.err.constData();

    // JSON and the file cannot share standard output: refused before the
    // detector is woken.
    const int frames = b.sim.counters().framesReceived;
    const CliResult json = b.run({"--json", "status-log", "-o", "-"});
    EXPECT_EQ(json.exitCode, 2);
    EXPECT_TRUE(json.err.contains("standard output")) << json.err.constData();
    EXPECT_EQ(b.sim.counters().framesReceived, frames);

    EXPECT_EQ(Listing(b.dir.path()), "") << "no file named \"-\"";
}

}  // namespace
