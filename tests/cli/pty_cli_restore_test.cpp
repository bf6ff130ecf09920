// The history's commands of lumaro-cli as processes: a real history file in
// the working folder, seeded with the history's samples, and a simulated
// detector on a fresh pseudo-terminal for the commands that reach it.
#include <gtest/gtest.h>

#include <cstring>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "ConfigFile.h"
#include "HistorySamples.h"
#include "HistoryStore.h"
#include "PgServer.h"
#include "SimDetector.h"
#include "SimOptions.h"

namespace {

// Runs each command as a process of its own and compares what it prints with a history file and a
// simulated detector that the test can read directly. Bench ties the two together: seed fills the
// LUMARO.DB that the commands find in their working folder, run adds the detector's port, and
// pages and pageWrites show what reached the detector. A test seeds records or keeps the pages
// first, then runs commands, then compares. For refused writes the detector's counters are checked
// as well as the message, so a command that complains but writes all the same is caught.
constexpr qint64 kDay = 86'400'000;
// Milliseconds since 1970 in UTC. Record times are made by adding to it or subtracting from it,
// which fixes their order in a list.
constexpr qint64 kT0 = 1'767'000'000'000;  // December 2025

// Each test, and each case of the set test, makes its own, so neither records nor detector state
// nor counters carry over.
struct Bench {
    QTemporaryDir dir;  // the working folder: LUMARO.DB lies here
    SimDetector sim{UnpacedSim()};

    Bench() { EnsureApp(); }

    CliResult run(QStringList args)
    {
        // The path goes in first and --port in front of it, so {"history"} becomes --port PATH
        // history. Commands that never reach the detector get the port too.
        args.prepend(sim.slavePath());
        args.prepend(QStringLiteral("--port"));
        return RunCliProcess(args, 60000, dir.path());
    }
    QString db() const { return dir.filePath(QStringLiteral("LUMARO.DB")); }
    void seed(const std::vector<HistoryRecord>& records)
    {
        // The store is closed on return, before a command opens the file. The ASSERT leaves only
        // this function: the test is marked as failed but goes on.
        HistoryStore store(db());
        ASSERT_TRUE(store.recordAll(records).ok()) << store.warning().first().toStdString();
    }
    // A read of the detector as it is now, as Read Device records it.
    HistoryRecord readNow(qint64 timeMs)
    {
        // One copy of the state feeds all three parts, so identity, settings and sensor page
        // belong to the same moment.
        const SimState s = sim.state();
        HistoryRecord r = NewHistoryRecord(QStringLiteral("ReadDevice"));
        r.time = QDateTime::fromMSecsSinceEpoch(timeMs, Qt::UTC);
        // QByteArray copies the bytes, so the record does not point into s, which ends with this
        // function.
        r.before.identity = QByteArray(reinterpret_cast<const char*>(&s.info), sizeof s.info);
        r.before.settings = QByteArray(reinterpret_cast<const char*>(s.settingsWire.data()), 128);
        r.before.sensor = QByteArray(reinterpret_cast<const char*>(s.sensorWire.data()), 128);
        // Worked out from the snapshot, so the three parts must be filled in before it.
        r.detector = DetectorFrom(r.before, true);
        return r;
    }
    // Both pages of the detector in wire form.
    QByteArray pages() const
    {
        // Settings page first, then sensor page, 256 bytes in all. Comparing them whole shows a
        // changed byte even where a test names no field for it.
        const SimState s = sim.state();
        return QByteArray(reinterpret_cast<const char*>(s.settingsWire.data()), 128)
               + QByteArray(reinterpret_cast<const char*>(s.sensorWire.data()), 128);
    }
    // Counted by the simulator, so it tells what arrived at the detector, whatever the command
    // reports. The count runs on for the simulator's life: compare it with 0 on a new Bench or
    // with a value taken earlier.
    int pageWrites() const { return sim.counters().commands[0x91]; }
    // The id of the newest record of the operation that the commands made.
    QString newest(const QString& operation)
    {
        HistoryStore store(db());
        // The list comes newest first, so the first match is the one wanted.
        for (const HistoryRecord& r : store.list(QString(), 0))
            if (r.operation == operation)
                return r.id;
        // Marks the test as failed without ending it; the caller goes on with an empty id.
        ADD_FAILURE() << "no record of " << operation.toStdString();
        return {};
    }
};

QStringList Lines(const QByteArray& text)
{
    // Empty lines are dropped, so the line counts in the tests leave out blank separator lines and
    // the piece behind the last break.
    return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A line of the output, whatever blanks align its values.
bool HasLine(const QByteArray& out, const QString& line)
{
    for (const QString& l : Lines(out))
        if (l.simplified() == line.simplified())
            return true;
    return false;
}

QJsonDocument Json(const CliResult& r)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    // Not fatal: after a parse error the document is null, and the caller's checks of its fields
    // fail as well.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.constData();
    return doc;
}

}  // namespace

TEST(CliHistory, ListsTheRecordsNewestFirstAsTextJsonAndCsv)
{
    Bench b;
    HistoryRecord oldest = history_samples::Read(QStringLiteral("QA7731K02"), kT0);
    HistoryRecord other = history_samples::Read(QStringLiteral("QB0000002"), kT0 + kDay);
    HistoryRecord newest = history_samples::Read(QStringLiteral("QA7731K02"), kT0 + 2 * kDay);
    newest.operation = QStringLiteral("WriteDevice");
    newest.result = 160;
    HistoryRecord hostile = history_samples::Read(QStringLiteral("QC0000003"), kT0 - kDay);
    // The escape character is there for the terminal output, the comma and the quote for the CSV
    // output.
    hostile.detector.serialNumber = QStringLiteral("QC\x1b[2J,\"");
    // Seeded out of order, at days 0, 1, 2 and -1, so the expected order of newest, other, oldest,
    // hostile cannot come from the order of insertion.
    b.seed({oldest, other, newest, hostile});

    const CliResult all = b.run({"history"});
    ASSERT_EQ(all.exitCode, 0) << all.err.constData();
    const QStringList lines = Lines(all.out);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].contains(newest.id) && lines[0].contains("WriteDevice  160  QA7731K02")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].startsWith(newest.time.toLocalTime().toString("yyyy-MM-dd HH:mm:ss")));
    EXPECT_TRUE(lines[1].contains(other.id));
    EXPECT_TRUE(lines[3].contains("QC\\x1b[2J")) << "a detector's text cannot move the cursor";
    EXPECT_FALSE(all.out.contains('\x1b'));

    const CliResult one = b.run({"history", "--detector", "QA7731K02", "--json"});
    ASSERT_EQ(one.exitCode, 0) << one.err.constData();
    const QJsonArray records = Json(one).array();
    ASSERT_EQ(records.size(), 2);
    const QJsonObject first = records[0].toObject();
    EXPECT_EQ(first["Id"].toString(), newest.id);
    EXPECT_EQ(first["Operation"].toString(), "WriteDevice");
    EXPECT_EQ(first["Result"].toInt(), 160);
    EXPECT_EQ(first["SerialNumber"].toString(), "QA7731K02");
    // Both sides are compared in UTC, so the offset written in the JSON text does not matter.
    EXPECT_EQ(QDateTime::fromString(first["Time"].toString(), Qt::ISODate).toUTC(), newest.time);
    EXPECT_EQ(records[1].toObject()["Id"].toString(), oldest.id);

    const CliResult csv = b.run({"history", "--csv"});
    ASSERT_EQ(csv.exitCode, 0);
    const QList<QByteArray> rows = csv.out.split('\n');
    ASSERT_EQ(rows.size(), 6);  // header, four records, the end
    EXPECT_TRUE(rows[0].startsWith("Id,Time,Operation,Result,ResultText,SerialNumber,"));
    // The comma makes the field quoted, and the quote inside it is doubled, hence three quotes at
    // its end: one escaped pair and the closing one.
    EXPECT_TRUE(rows[4].contains(",\"QC\\x1b[2J,\"\"\",")) << rows[4].constData();
    // Splitting at \n leaves the \r of each \r\n on its row. The sixth piece is the empty one
    // behind the last break and is not checked.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(rows[i].endsWith('\r'));
    }
}

TEST(CliHistory, WithoutAHistoryFileListsNothingAndMakesNone)
{
    Bench b;
    for (const QStringList& args : {QStringList{"history"}, QStringList{"history", "--json", "-q"}}) {
        const CliResult r = b.run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        // Only the --json call has more than one argument. It still prints an array, so a program
        // reading it gets valid JSON, while the text form prints nothing.
        EXPECT_EQ(r.out, args.size() > 1 ? QByteArray("[\n]\n") : QByteArray());
    }
    // Looked at after both listings: opening a store for reading must not leave a new file behind.
    EXPECT_FALSE(QFileInfo::exists(b.db()));
    const CliResult show = b.run({"show", "0e7b2c8e-0000-4000-8000-000000000000"});
    EXPECT_EQ(show.exitCode, 1);
    EXPECT_TRUE(show.err.contains("holds no records yet")) << show.err.constData();

    // Arguments that do not go together are refused before anything runs.
    for (const QStringList& args : {QStringList{"history", "now"}, QStringList{"history", "sync", "--csv"},
                                    QStringList{"history", "--csv", "--json"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        EXPECT_EQ(b.run(args).exitCode, 2);
    }
}

TEST(CliHistory, ShowPrintsARecordAndItsSnapshotsAsReadDoes)
{
    Bench b;
    const HistoryRecord r = history_samples::Everything(QStringLiteral("QA7731K02"), kT0);
    b.seed({r});

    const CliResult text = b.run({"show", r.id});
    ASSERT_EQ(text.exitCode, 0) << text.err.constData();
    const QString out = QString::fromUtf8(text.out);
    EXPECT_TRUE(out.startsWith("Record:\n  Id:")) << out.toStdString();
    // The text holds a quote and an SQL statement; that it comes back whole shows it was stored as
    // a value and not run as part of a statement.
    EXPECT_TRUE(out.contains("Operation:       WriteDevice'); DROP TABLE records; --"));
    EXPECT_TRUE(out.contains("Login:           \"o'brien\""));
    // Each backslash of the path is doubled in the printed text, and the C++ literal doubles it
    // once more.
    EXPECT_TRUE(out.contains("CsvPath:         \"C:\\\\Logs\\\\QA7731K02_EVENT_240102030405.CSV\""));
    EXPECT_TRUE(out.contains("\nBefore (what the detector held when the operation began):\nDeviceInfo:\n"));
    EXPECT_TRUE(HasLine(text.out, "LowAlarm: 10.0 ppm")) << out.toStdString();
    EXPECT_TRUE(out.contains("\nAfter (what the detector held when it ended):\nSettingsPage:\n"));
    EXPECT_TRUE(HasLine(text.out, "SpanGas: -10.0 ppm"));

    const CliResult json = b.run({"show", r.id, "--json"});
    ASSERT_EQ(json.exitCode, 0);
    const QJsonObject o = Json(json).object();
    EXPECT_EQ(o["Record"].toObject()["Certificate"].toString(), r.certificate);
    // JSON gives the stored number, 100, where the text form above shows the scaled value, 10.0
    // ppm.
    EXPECT_EQ(o["Before"].toObject()["SensorPage"].toObject()["LowAlarm"].toInt(), 100);
    EXPECT_EQ(o["After"].toObject()["SensorPage"].toObject()["HighAlarm"].toInt(), 200);
    // This record's second snapshot has no identity, and the key is left out; the text form
    // likewise goes straight to SettingsPage.
    EXPECT_FALSE(o["After"].toObject().contains("DeviceInfo"));

    const CliResult missing = b.run({"show", "no-such-id"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("no record no-such-id in the instrument history")) << missing.err.constData();
}

TEST(CliHistory, DiffComparesTwoSnapshotsOrASnapshotAndTheDetectorNow)
{
    Bench b;
    // The last argument is the low alarm in tenths of a ppm: 100 and 50 are the 10.0 and 5.0 ppm
    // expected below.
    const HistoryRecord march = history_samples::Read(QStringLiteral("QA7731K02"), kT0, 100);
    const HistoryRecord april = history_samples::Read(QStringLiteral("QA7731K02"), kT0 + 30 * kDay, 50);
    // Taken from the simulator before the set below, so that the diff against the detector shows
    // what set changed.
    const HistoryRecord now = b.readNow(kT0 + 31 * kDay);
    b.seed({march, april, now});

    const CliResult two = b.run({"diff", march.id, april.id});
    ASSERT_EQ(two.exitCode, 0) << two.err.constData();
    EXPECT_TRUE(two.out.contains("\nDifferences:\n  SensorPage.LowAlarm: 10.0 ppm => 5.0 ppm\n")) << two.out.constData();
    EXPECT_EQ(Lines(two.out).size(), 4);

    ASSERT_EQ(b.run({"set", "HighAlarm=20.0"}).exitCode, 0);
    const CliResult detector = b.run({"diff", now.id, "--json"});
    ASSERT_EQ(detector.exitCode, 0) << detector.err.constData();
    const QJsonObject o = Json(detector).object();
    EXPECT_EQ(o["To"].toObject()["Detector"].toString(), "QS00012345");
    // The checks inside the loop never run if the field is missing; this flag turns that into a
    // failure.
    bool found = false;
    for (const QJsonValue& v : o["Differences"].toArray()) {
        const QJsonObject row = v.toObject();
        if (row["Field"].toString() == "HighAlarm") {
            found = true;
            EXPECT_EQ(row["Before"].toString(), "15.0");
            EXPECT_EQ(row["After"].toString(), "20.0");
            EXPECT_EQ(row["Unit"].toString(), "ppm");
        }
    }
    EXPECT_TRUE(found) << detector.out.constData();

    const CliResult same = b.run({"diff", march.id, march.id});
    EXPECT_TRUE(same.out.endsWith("No differences.\n")) << same.out.constData();
}

// The undo of a wrong write: set writes the wrong values and logo writes a
// wrong logo; restoring the record set made (what it found before writing)
// puts every byte back.
TEST(CliRestore, AWrongWriteIsUndoneByRestorePagesByteEqualToBefore)
{
    Bench b;
    const QByteArray before = b.pages();

    const CliResult wrong =
        b.run({"set", "HighAlarm=20.0", "UserId=wrong1", "CalInterval=7", "Options=Life Remaining; Enable manual self-test"});
    ASSERT_EQ(wrong.exitCode, 0) << wrong.err.constData();
    EXPECT_TRUE(HasLine(wrong.out, "SettingsPage.UserId: \"TECH01\" => \"WRONG1\"")) << wrong.out.constData();
    // Fetched before logo runs, so it is certain to be the record made by set, whose first
    // snapshot still holds the old logo.
    const QString written = b.newest(QStringLiteral("WriteDevice"));
    ASSERT_EQ(b.run({"logo", "WRONG LOGO"}).exitCode, 0);
    // Without this, writes that had no effect would let the comparison after the restore pass as
    // well.
    ASSERT_NE(b.pages(), before);

    const CliResult restored = b.run({"restore", written, "--yes"});
    ASSERT_EQ(restored.exitCode, 0) << restored.err.constData();
    EXPECT_EQ(b.pages(), before);
    EXPECT_TRUE(restored.out.startsWith("Restored the values of record " + written.toUtf8())) << restored.out.constData();
    EXPECT_TRUE(HasLine(restored.out, "SensorPage.HighAlarm: 20.0 ppm => 15.0 ppm")) << restored.out.constData();
    EXPECT_TRUE(HasLine(restored.out, "SettingsPage.LogoText: \"WRONG LOGO\" => \"HALVEX QOR\""));
    EXPECT_TRUE(restored.err.contains("Restore onto detector \"QS00012345\"")) << "the changes are shown first";

    // Nothing left to restore: nothing is written.
    const int writes = b.pageWrites();
    const CliResult again = b.run({"restore", written, "--yes", "--json"});
    ASSERT_EQ(again.exitCode, 0);
    EXPECT_FALSE(Json(again).object()["Restored"].toBool());
    EXPECT_EQ(b.pageWrites(), writes);
}

TEST(CliRestore, RefusesAnotherDetectorUnlessToldAndAnotherSensorTypeAlways)
{
    Bench b;
    const HistoryRecord other = history_samples::Read(QStringLiteral("QZ9999999"), kT0, 42);
    HistoryRecord oxygen = history_samples::Read(QStringLiteral("QS00012345"), kT0);
    {
        // Taken as copies, because oxygen.before, which they come from, is replaced a few lines
        // below.
        const DeviceInfo info = *oxygen.before.deviceInfo();
        const SettingsPage settings = *oxygen.before.settingsPage();
        SensorPage sensor = *oxygen.before.sensorPage();
        // The record carries this detector's own serial number, so the check for another detector
        // lets it pass and only the sensor type can stop it.
        sensor.SensorCode = 4;
        oxygen.before = HistorySnapshot::Of(&info, &settings, &sensor);
    }
    b.seed({other, oxygen});
    const QByteArray before = b.pages();

    const CliResult noTerminal = b.run({"restore", other.id});
    EXPECT_EQ(noTerminal.exitCode, 2);
    EXPECT_TRUE(noTerminal.err.contains("--yes")) << noTerminal.err.constData();
    // Without --yes the refusal comes before the detector is woken. The two refusals below need
    // its serial number and sensor type and so have to read it first.
    EXPECT_EQ(b.sim.counters().wakeFrames, 0);

    const CliResult refused = b.run({"restore", other.id, "--yes"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains("is of detector \"QZ9999999\", this is \"QS00012345\": give --to-other-detector"))
        << refused.err.constData();
    const CliResult wrongType = b.run({"restore", oxygen.id, "--yes"});
    EXPECT_EQ(wrongType.exitCode, 1);
    EXPECT_TRUE(wrongType.err.contains("LinkResult 147")) << wrongType.err.constData();
    // Covers all three refusals, as the counter has run since the Bench was made.
    EXPECT_EQ(b.pageWrites(), 0);
    EXPECT_EQ(b.pages(), before);

    // Told: the other detector's configuration, this detector's identity
    // (serial number, user ID, logo) as a configuration file leaves it.
    const SettingsPage own = SettingsPageFromWire(b.sim.state().settingsWire);
    const CliResult told = b.run({"restore", other.id, "--yes", "--to-other-detector"});
    ASSERT_EQ(told.exitCode, 0) << told.err.constData();
    const SimState s = b.sim.state();
    const SettingsPage now = SettingsPageFromWire(s.settingsWire);
    // 42 is the low alarm given to the other detector's record above, 4.2 ppm, and shows that its
    // sensor page did arrive.
    EXPECT_EQ(SensorPageFromWire(s.sensorWire).LowAlarm, 42);
    // Built with an explicit length, because the ten characters fill the field and leave no room
    // for a terminating zero.
    EXPECT_EQ(QByteArray(now.SerialNumber, 10), QByteArray("QS00012345"));
    EXPECT_EQ(QByteArray(now.UserId, 6), QByteArray(own.UserId, 6));
    EXPECT_EQ(QByteArray(now.LogoText, 16), QByteArray(own.LogoText, 16));
}

// A detector that acknowledges the writes but keeps what it held: set and
// restore fail naming the fields, and nothing changed.
TEST(CliRestore, AWriteTheDetectorDoesNotKeepFailsNamingTheFields)
{
    Bench b;
    const HistoryRecord older = history_samples::Read(QStringLiteral("QS00012345"), kT0, 42);
    b.seed({older});
    const QByteArray before = b.pages();
    SimFaults keeps;
    keeps.ignoreWrites = true;
    // Set after the pages were kept and before the first command, so both commands meet the fault.
    b.sim.setFaults(keeps);

    const CliResult set = b.run({"set", "HighAlarm=20.0"});
    EXPECT_EQ(set.exitCode, 1);
    // The writes are acknowledged, so the fault shows only when the values the detector holds are
    // compared with those sent.
    EXPECT_TRUE(set.err.contains("LinkResult 196") && set.err.contains("HighAlarm")) << set.err.constData();
    const CliResult restore = b.run({"restore", older.id, "--yes"});
    EXPECT_EQ(restore.exitCode, 1);
    EXPECT_TRUE(restore.err.contains("LinkResult 196") && restore.err.contains("LowAlarm")) << restore.err.constData();
    EXPECT_EQ(b.pages(), before);
}

// A detector's setup kept in a file: configure with it changes nothing.
TEST(CliSaveConfig, ConfigureWithTheSavedFileChangesNothing)
{
    Bench b;
    const QByteArray before = b.pages();
    const QString file = b.dir.filePath("setup.bin");
    const CliResult saved = b.run({"save-config", file, "--json"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.constData();
    EXPECT_EQ(Json(saved).object()["SerialNumber"].toString(), "QS00012345");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const SimState s = b.sim.state();
    // The expected bytes are built from the simulator's own pages and not from the command's
    // output.
    EXPECT_EQ(bytes, ConfigFileFromPages({SettingsPageFromWire(s.settingsWire), SensorPageFromWire(s.sensorWire)}));

    const CliResult configured = b.run({"configure", file});
    ASSERT_EQ(configured.exitCode, 0) << configured.err.constData();
    // Shows that configure did write, so equal pages below mean that the same bytes were written
    // and not that the step was left out.
    EXPECT_GT(b.pageWrites(), 0);
    EXPECT_EQ(b.pages(), before);

    const CliResult toStdout = b.run({"save-config", "-"});
    EXPECT_EQ(toStdout.exitCode, 0);
    EXPECT_EQ(toStdout.out, bytes);
}

TEST(CliSet, RefusesAValueOutsideTheWindowsLimitsAndWritesNothing)
{
    // Several values lie one step outside a limit: 366 against 365, 7 against 8, 100.1 against
    // 100.0, and 15.1 against the detector's high alarm of 15.0. Field names match whatever their
    // case, so highalarm repeats HighAlarm.
    const struct {
        QStringList args;
        const char* says;
        bool woken;  // the limit is the sensor type's, known once read
    } cases[] = {
        {{"HighAlarm"}, "HighAlarm is not FIELD=VALUE", false},
        {{"Serial=QX1"}, "Serial is not a field that set writes (Options, UserId,", false},
        {{"HighAlarm=1", "highalarm=2"}, "HighAlarm is given twice", false},
        {{"HighAlarm=1.25"}, "HighAlarm must be a number with at most 1 decimal, got: 1.25", false},
        {{"CalInterval=366"}, "CalInterval must be a whole number of days from 0 to 365, got: 366", false},
        {{"SelfTestInterval=7"}, "SelfTestInterval must be a whole number of hours from 8 to 168, got: 7", false},
        {{"UserId=TECH_1"}, "UserId takes at most 6 letters, digits, blanks or -, got: TECH_1", false},
        {{"Options=Sensor"}, "Options must be \"Sensor/Life Remaining\", \"Sensor Reading\" or \"Life Remaining\"", false},
        {{"HighAlarm=100.1"}, "HighAlarm must be from 0.0 to 100.0 ppm for H2S, got: 100.1; nothing was written", true},
        {{"LowAlarm=15.1"}, "The low alarm is higher than the high alarm.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // A new detector for each case, so its counters start at 0 and one case's wake-up is not
        // taken for another's.
        Bench b;
        const CliResult r = b.run(QStringList{"set"} + c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.constData();
        EXPECT_EQ(b.sim.counters().wakeFrames > 0, c.woken);
        EXPECT_EQ(b.pageWrites(), 0);
    }
}

// history sync feeds the fleet server named in LUMARO.INI, the password where
// libpq finds it; what an outage stops goes with the next sync, once.
TEST(CliHistory, SyncSendsWhatIsPendingToTheFleetServerOnce)
{
    history_test::PgServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    Bench b;
    const QString passFile = b.dir.filePath(QStringLiteral("pgpass"));
    {
        QFile f(passFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The stars match any host and port, so the line holds wherever the test server listens.
        f.write("*:*:fleet:bench1:bench1-secret\n");
        f.close();
        // libpq ignores a password file that group or others may access, so the permissions are
        // cut down to the owner before the first sync.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QFile ini(b.dir.filePath(QStringLiteral("LUMARO.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[HISTORY]\r\nServer=" + server.serverString(QStringLiteral("bench1")).toUtf8() + "\r\n");
    }
    // Set in this process so that the commands inherit it, and removed at the end so that later
    // tests do not see it.
    qputenv("PGPASSFILE", QFile::encodeName(passFile));
    b.seed({history_samples::Read(QStringLiteral("QA1"), kT0), history_samples::Read(QStringLiteral("QA2"), kT0 + 1),
            history_samples::Read(QStringLiteral("QA3"), kT0 + 2)});

    const auto sync = [&] {
        const CliResult r = b.run({"history", "sync", "--json"});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        return Json(r).object();
    };
    const QJsonObject first = sync();
    EXPECT_EQ(first["Sent"].toInt(), 3);
    EXPECT_EQ(first["Inserted"].toInt(), 3);
    EXPECT_EQ(first["Pending"].toInt(), 0);
    // The three records count as delivered after the first sync, so an immediate second one has
    // nothing to send.
    EXPECT_EQ(sync()["Sent"].toInt(), 0);

    ASSERT_TRUE(server.stop());
    // Recorded while the server is down: it waits in the local file, the sync fails with 0 sent,
    // and the next sync after the restart delivers it.
    b.seed({history_samples::Read(QStringLiteral("QA4"), kT0 + 3)});
    const CliResult down = b.run({"history", "sync"});
    EXPECT_EQ(down.exitCode, 1);
    EXPECT_TRUE(down.err.startsWith("lumaro-cli: history sync stopped after 0 sent: fleet history server: ")) << down.err.constData();
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    const CliResult up = b.run({"history", "sync"});
    EXPECT_EQ(up.out, QByteArray("Records sent to the fleet server: 1 (1 new); still pending: 0.\n")) << up.err.constData();
    // Three records from the first sync and one after the outage. The distinct ids and the rows
    // both come to 4, so no record arrived twice.
    EXPECT_EQ(server.adminValue(QStringLiteral("SELECT count(DISTINCT id) FROM records")).toInt(), 4);
    EXPECT_EQ(server.adminValue(QStringLiteral("SELECT count(*) FROM records")).toInt(), 4);
    qunsetenv("PGPASSFILE");
}
