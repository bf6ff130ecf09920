// lumaro-cli keeps a record of every operation it runs, in the history
// database of its working folder: what each command's operations read and
// wrote, a write that does not read back as written reported and recorded,
// and a history that cannot be written never in the way of the command.
#include <gtest/gtest.h>

#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "../history/HistoryTestSupport.h"
#include "CliProcess.h"
#include "FirmwareFixture.h"
#include "HistoryStore.h"
#include "SimDetector.h"
#include "SimOptions.h"

namespace {

// Each test runs the command line tool as a separate process on a simulated detector, then opens
// the history database that the process left in its folder and compares the records with what the
// detector held. A snapshot of the simulator taken before the run supplies the expected earlier
// contents, since a write changes the live state. Cases that need trouble set simulator faults or
// spoil the database between building the bench and running the command. Page contents are
// compared in wire form, byte for byte, or converted to page structures where a single field
// matters.
QByteArray Bytes(const WirePage& wire) { return QByteArray(reinterpret_cast<const char*>(wire.data()), int(wire.size())); }

// A command run in a fresh folder against a simulated detector on a pseudo-terminal.
struct Bench {
    QTemporaryDir dir;
    SimDetector sim{UnpacedSim()};
    // Must stay declared after sim: members are initialized in declaration order, and this copies
    // the simulator's state before a command can change it.
    SimState before = sim.state();

    // Running twice on one bench adds to the same database, which the locked case further down
    // relies on to have a record in place beforehand.
    CliResult run(const QStringList& command)
    {
        return RunCliProcess(QStringList{"--port", sim.slavePath()} + command, 60000, dir.path());
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString database() const { return path(QStringLiteral("LUMARO.DB")); }
    // Oldest first.
    std::vector<HistoryRecord> records() const
    {
        HistoryStore store(database());
        std::vector<HistoryRecord> list = store.list({}, 0);
        // The store lists the newest record first. Turned round, recs[0] is a command's first
        // operation and recs[1] its second, such as FirmwareCheck and then FirmwareUpgrade.
        std::reverse(list.begin(), list.end());
        return list;
    }
    // The file is closed when f goes out of scope, so its bytes are on disk before a child process
    // opens the returned path. A failed open is an EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // A configuration file of the detector's own pages with another high alarm.
    QString configFile() const
    {
        PageImage file{SettingsPageFromWire(before.settingsWire), SensorPageFromWire(before.sensorWire)};
        // The one field that differs from the detector. The value has to be unlike the simulator's
        // own, or a dropped write would go unnoticed when the page is read back.
        file.Sensor.HighAlarm = 321;
        return write(QStringLiteral("unit.bin"), QByteArray(reinterpret_cast<const char*>(&file), sizeof file));
    }
};

QStringList Operations(const std::vector<HistoryRecord>& records)
{
    QStringList names;
    for (const HistoryRecord& r : records)
        names << r.operation;
    return names;
}

TEST(CliHistory, EveryOperationOfEveryCommandLeavesARecord)
{
    struct Case {
        QStringList command;  // "%config" and "%image" stand for files made for the case
        QStringList operations;
        // Extra checks for one command, run after those common to every record. Left empty, it is
        // skipped. An ASSERT inside leaves the lambda only, not the test.
        std::function<void(const Bench&, const std::vector<HistoryRecord>&)> check;
    };
    const Case cases[] = {
        {{"info"}, {"ReadDevice"}, [](const Bench&, const auto& recs) {
             // info and read are both recorded as ReadDevice; what tells them apart is that info
             // fills the identity and leaves the settings page empty.
             EXPECT_EQ(recs[0].before.identity.size(), 18);
             EXPECT_TRUE(recs[0].before.settings.isEmpty());
         }},
        {{"read"}, {"ReadDevice"}, [](const Bench& b, const auto& recs) {
             EXPECT_EQ(recs[0].before.settings, Bytes(b.before.settingsWire));
             EXPECT_EQ(recs[0].before.sensor, Bytes(b.before.sensorWire));
             EXPECT_TRUE(recs[0].after.empty());
         }},
        {{"event-log"}, {"EventLog"}, [](const Bench& b, const auto& recs) {
             EXPECT_EQ(recs[0].logKind, "EventLog");
             EXPECT_EQ(recs[0].logImage, b.before.eventLog);
             EXPECT_TRUE(QFileInfo(recs[0].csvPath).isFile()) << recs[0].csvPath.toStdString();
             EXPECT_EQ(QFileInfo(recs[0].csvPath).absolutePath(), QFileInfo(b.dir.path()).absoluteFilePath());
         }},
        {{"status-log", "-o", "st.csv"}, {"StatusLog"}, [](const Bench& b, const auto& recs) {
             EXPECT_EQ(recs[0].logImage, b.before.statusLog);
             EXPECT_EQ(recs[0].csvPath, QFileInfo(b.path("st.csv")).absoluteFilePath());
         }},
        // The dump and the output test do not identify the detector: their
        // records name none.
        {{"eeprom", "-o", "-"}, {"EepromRead"}, [](const Bench&, const auto& recs) {
             EXPECT_EQ(recs[0].logKind, "Eeprom");
             // 16 blocks of 128 bytes make 2048.
             EXPECT_EQ(recs[0].logImage.size(), 2048);
             EXPECT_TRUE(recs[0].csvPath.isEmpty()) << "written to standard output";
         }},
        {{"logo", "ACME"}, {"Logo"}, [](const Bench& b, const auto& recs) {
             EXPECT_EQ(recs[0].before.settings, Bytes(b.before.settingsWire));
             const auto after = recs[0].after.settingsPage();
             ASSERT_TRUE(after);
             EXPECT_EQ(QByteArray(after->LogoText, 4), "ACME");
         }},
        {{"change-span", "50"}, {"SpanGasChange", "SpanGasReadBack"}, [](const Bench& b, const auto& recs) {
             EXPECT_EQ(recs[0].spanGasBefore, SensorPageFromWire(b.before.sensorWire).SpanGas);
             // The command line takes 50 and the record holds 500: the field counts in tenths of
             // the number typed.
             EXPECT_EQ(recs[0].spanGasAfter, 500);
         }},
        {{"configure", "%config"}, {"ConfigureFromFile", "ConfigureReadBack"}, [](const Bench& b, const auto& recs) {
             EXPECT_EQ(recs[0].before.sensor, Bytes(b.before.sensorWire));
             ASSERT_TRUE(recs[0].after.sensorPage());
             EXPECT_EQ(recs[0].after.sensorPage()->HighAlarm, 321);
         }},
        {{"turn-off"}, {"TurnOff"}, {}},
        {{"reset-logs", "--yes"}, {"LogReset"}, {}},
        {{"calibrate-start"}, {"CalibrationStart"}, {}},
        {{"hibernate", "--yes"}, {"HibernateRead", "Hibernate"}, {}},
        {{"test-output", "beep"}, {"OutputTest"}, {}},
        {{"upgrade", "%image"}, {"FirmwareCheck", "FirmwareUpgrade"}, [](const Bench& b, const auto& recs) {
             EXPECT_EQ(recs[1].firmwareHeader.size(), 128);
             // recs[1] is the upgrade, after the check in recs[0]. The version before comes from
             // the snapshot, while 31 is the version given to the test image below.
             EXPECT_EQ(recs[1].firmwareBefore, b.before.info.FirmwareVersion);
             EXPECT_EQ(recs[1].firmwareAfter, 31);
             // Read from the simulator's present state, not from the snapshot, so the recorded
             // checksum is that of the firmware the detector holds after the upgrade.
             EXPECT_EQ(recs[1].firmwareCrc, ReadFirmwareHeader(b.sim.state().firmware).bodyCrc);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.join(' ').toStdString());
        Bench b;
        QStringList command = c.command;
        // Both files are made for every case; where a command has no placeholder, the replacement
        // finds nothing and the list stays as it was.
        command.replaceInStrings(QStringLiteral("%config"), b.configFile());
        TestImage image;
        image.version = 31;
        command.replaceInStrings(QStringLiteral("%image"), b.write(QStringLiteral("new.img"), image.bytes()));
        const CliResult r = b.run(command);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        // Checked apart from the exit code, because a history that cannot be written still lets
        // the command end with 0.
        EXPECT_FALSE(r.err.contains("history")) << r.err.constData();

        const std::vector<HistoryRecord> recs = b.records();
        // Stops the test on a mismatch, so the checks below can index recs without running past
        // its end.
        ASSERT_EQ(Operations(recs), c.operations);
        for (const HistoryRecord& rec : recs) {
            SCOPED_TRACE(rec.operation.toStdString());
            EXPECT_EQ(rec.result, 0);
            EXPECT_EQ(rec.resultText, "success");
            const bool identified = !rec.before.identity.isEmpty() || !rec.before.settings.isEmpty();
            // Compared as equal booleans, so it works both ways: these three operations must carry
            // no identity or settings, and the others must carry one of them.
            EXPECT_EQ(identified, rec.operation != "EepromRead" && rec.operation != "OutputTest" &&
                                      rec.operation != "SpanGasReadBack");
            EXPECT_EQ(rec.detector.serialNumber, identified ? "QS00012345" : "");
            EXPECT_FALSE(rec.detector.simulated) << "a detector on a port";
            EXPECT_FALSE(rec.host.isEmpty());
            EXPECT_FALSE(rec.toolVersion.isEmpty());
            // Equal times are allowed, as a short operation may start and end within one clock
            // step.
            EXPECT_LE(rec.started, rec.time);
        }
        if (c.check)
            c.check(b, recs);
    }
}

TEST(CliHistory, TheBuiltInSimulatedDetectorIsRecordedAsSimulated)
{
    QTemporaryDir dir;
    // No bench here: with --simulate there is no port to pass, and that is what turns the
    // simulated flag on.
    const CliResult r = RunCliProcess({"--simulate", "read"}, 60000, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    HistoryStore store(dir.filePath(QStringLiteral("LUMARO.DB")));
    const auto recs = store.list({}, 0);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_TRUE(recs[0].detector.simulated);
}

TEST(CliHistory, AWriteThatDoesNotReadBackFailsNamingTheFieldsAndIsRecorded)
{
    struct Case {
        QStringList command;
        const char* fields;
    };
    const Case cases[] = {
        {{"configure", "%config"}, "HighAlarm"},
        {{"change-span", "77"}, "SpanGas"},
        {{"logo", "ACME"}, "LogoText"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.join(' ').toStdString());
        Bench b;
        SimFaults f;
        // The pages keep their old values, so the read back differs from what was sent. Each
        // command therefore asks for a value the detector does not already hold.
        f.ignoreWrites = true;
        b.sim.setFaults(f);
        QStringList command = c.command;
        command.replaceInStrings(QStringLiteral("%config"), b.configFile());
        const CliResult r = b.run(command);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.startsWith("lumaro-cli: LinkResult 196: the detector does not hold what was written: "))
            << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.fields)) << r.err.constData();
        const std::vector<HistoryRecord> recs = b.records();
        // A successful change-span or configure leaves two records, the second for its read back;
        // here the failed write must end the sequence at one.
        ASSERT_EQ(recs.size(), 1u) << "nothing after the failed write";
        EXPECT_EQ(recs[0].result, 196);
        EXPECT_TRUE(recs[0].resultText.contains(QLatin1String(c.fields))) << recs[0].resultText.toStdString();
        EXPECT_EQ(recs[0].before.settings, Bytes(b.before.settingsWire));
    }
}

TEST(CliHistory, ABackupThatCannotBeReadStopsTheWriteAndIsRecorded)
{
    Bench b;
    SimFaults f;
    f.errorCommands = {0x5F};  // the settings page of the backup is refused
    b.sim.setFaults(f);
    const CliResult r = b.run({"logo", "ACME"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith("lumaro-cli: LinkResult 197: the detector could not be read before the write; "
                                 "nothing was written")) << r.err.constData();
    // The message's claim that nothing was written is checked at the simulator's end too.
    EXPECT_EQ(b.sim.counters().commands[0x72], 0);
    const std::vector<HistoryRecord> recs = b.records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].result, 197);
    EXPECT_TRUE(recs[0].resultText.endsWith("(the detector answered with an error)")) << recs[0].resultText.toStdString();
    // The record's own result is 197, while the cause is kept beside it as 177. A missing entry
    // would convert to 0 and fail here as well.
    EXPECT_EQ(recs[0].values.value(QStringLiteral("BackupResult")).toInt(), 177);
}

TEST(CliHistory, AHistoryThatCannotBeWrittenIsSaidOnceAndTheCommandRuns)
{
    struct Case {
        const char* what;
        std::function<void(Bench&)> spoil;
        const char* says;
        int kept;  // records readable afterwards; -1 for a file that is none
    };
    // Lives outside the lambda because the lock has to last while the command runs; it is let go
    // only after the output is checked.
    std::unique_ptr<history_test::RawDb> holder;
    const Case cases[] = {
        {"damaged", [](Bench& b) { b.write(QStringLiteral("LUMARO.DB"), QByteArray(8192, '\x5A')); }, "not a database", -1},
        {"locked by another program",
         [&holder](Bench& b) {
             ASSERT_EQ(b.run({"info"}).exitCode, 0);  // one record made before
             holder = std::make_unique<history_test::RawDb>(b.database());
             // Takes SQLite's write lock at once instead of at the first write, so the child finds
             // the database locked although nothing is changed here.
             ASSERT_TRUE(holder->exec(QStringLiteral("BEGIN IMMEDIATE")));
         },
         "locked", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        c.spoil(b);
        // (Reading the file here would drop the other program's lock: closing
        // any descriptor of a file ends this process's locks on it.)
        const QByteArray hash = c.kept < 0 ? history_test::FileHash(b.database()) : QByteArray();
        const CliResult r = b.run({"read"});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.contains("SensorPage")) << r.out.constData();
        const QList<QByteArray> lines = r.err.trimmed().split('\n');
        // Splitting an empty text also gives one element, so this alone does not prove that a
        // notice was printed; the next check does.
        ASSERT_EQ(lines.size(), 1) << r.err.constData();
        EXPECT_TRUE(lines[0].startsWith("lumaro-cli: Not recorded in the ")) << lines[0].constData();
        EXPECT_TRUE(lines[0].contains(c.says)) << lines[0].constData();
        EXPECT_TRUE(lines[0].contains("the operations are not affected")) << lines[0].constData();
        // Ends the open transaction before the records are read again. In the damaged case the
        // pointer is empty and this does nothing.
        holder.reset();
        // What was there before is as it was.
        if (c.kept < 0)
            EXPECT_EQ(history_test::FileHash(b.database()), hash);
        else
            EXPECT_EQ(int(b.records().size()), c.kept) << Operations(b.records()).join(QLatin1Char(' ')).toStdString() << r.err.constData();
    }
}

}  // namespace
