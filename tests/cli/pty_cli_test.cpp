// lumaro-cli as a process, against simulated detectors on fresh
// pseudo-terminals: served from this process, built in (--simulate), and
// served by the qor-sim executable.
#include <gtest/gtest.h>

#include <cstring>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "RecordFields.h"
#include "RecordJson.h"
#include "SimDetector.h"
#include "SimOptions.h"

namespace {

QJsonObject ParseObject(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.constData();
    EXPECT_TRUE(doc.isObject()) << text.constData();
    return doc.object();
}

// Gives the simulated detector an identity and pages that differ from the
// defaults in fields whose order, sign and text show.
void SetDistinctState(SimDetector& sim)
{
    sim.withState([](SimState& s) {
        std::memcpy(s.info.SerialNumber, "QX00042\0\0\0", 10);
        s.info.LifeCounter = 0x01234567u;
        s.info.FirmwareVersion = 31;
        SettingsPage settings = SettingsPageFromWire(s.settingsWire);
        std::memcpy(settings.UserId, "TECH 7", 6);
        settings.LifeRemaining = 40000000u;
        settings.TotalAlarmCount = 513;
        std::memcpy(settings.LogoText, "ACME\0", 5);
        s.settingsWire = EncodeSettingsPage(settings);
        SensorPage sensor = SensorPageFromWire(s.sensorWire);
        sensor.SpanGas = -123;
        sensor.CalInterval = 30u * 86400u;
        sensor.LastBumpStamp = 39999000u;
        s.sensorWire = EncodeSensorPage(sensor);
    });
}

} // namespace

TEST(CliProcess, ReadJsonThroughPortMatchesTheDetector)
{
    SimDetector sim(UnpacedSim());
    SetDistinctState(sim);
    const SimState state = sim.state();

    const CliResult r = RunCliProcess({"--port", sim.slavePath(), "read", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();

    const QJsonObject got = ParseObject(r.out);
    // The records, and when calibration and bump test are due.
    QJsonObject records = got;
    EXPECT_TRUE(records.contains("Due"));
    records.remove("Due");
    EXPECT_EQ(records, ReadResultJson(state.info, SettingsPageFromWire(state.settingsWire),
                                      SensorPageFromWire(state.sensorWire)));
    // A few values straight from the state set above.
    EXPECT_EQ(got["DeviceInfo"].toObject()["SerialNumber"], "QX00042");
    EXPECT_EQ(got["DeviceInfo"].toObject()["LifeCounter"], double(0x01234567u));
    EXPECT_EQ(got["SettingsPage"].toObject()["UserId"], "TECH 7");
    EXPECT_EQ(got["SettingsPage"].toObject()["LifeRemaining"], 40000000);
    EXPECT_EQ(got["SensorPage"].toObject()["SpanGas"], -123);

    // The connection ended with the sign-off.
    EXPECT_EQ(sim.counters().signOffs, 1);
}

TEST(CliProcess, ReadTextShowsEveryField)
{
    SimDetector sim(UnpacedSim());
    SetDistinctState(sim);
    QTemporaryDir dir;  // no settings: built-in sensor types and English words
    const CliResult r = RunCliProcess({"--port", sim.slavePath(), "read"}, 30000, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QString text = QString::fromUtf8(r.out);
    for (const QString& record : {QStringLiteral("DeviceInfo:"), QStringLiteral("SettingsPage:"),
                                  QStringLiteral("SensorPage:")})
        EXPECT_TRUE(text.contains(record)) << record.toStdString();
    // The fields of the records and the two due dates.
    const int fieldLines = kDeviceInfoFields.size() + kSettingsPageFields.size() + kSensorPageFields.size() + 2;
    EXPECT_EQ(text.count(QStringLiteral("\n  ")), fieldLines);
    for (const char* line : {"\n  SpanGas: +-12\\.3 ppm\n", "\n  UserId: +\"TECH 7\"\n", "\n  FirmwareVersion: +3\\.1\n",
                             "\n  LifeRemaining: +15 Months 7 Days\n", "\n  CalInterval: +30 Days\n",
                             "\n  TotalAlarmCount: +513\n", "\n  LastBumpStamp: +~ 8\\.07 Months \\("})
        EXPECT_TRUE(text.contains(QRegularExpression(line))) << line << r.out.constData();
}

TEST(CliProcess, PageReadsAreTriedThreeTimes)
{
    struct Case {
        int failedBlockReads;
        int exitCode;
        int blockReads;
        const char* errorLine;
        int signOffs;
    };
    const Case cases[] = {
        {2, 0, 6, "", 1},  // two lost replies of the settings page, then both pages (each block twice)
        // The settings page fails three times; after no response the
        // detector is not known to be awake, so there is no sign-off.
        {3, 1, 3, "lumaro-cli: LinkResult 162: ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failedBlockReads);
        SimDetector sim(UnpacedSim());
        SimFaults faults;
        faults.failNextBlockReads = c.failedBlockReads;
        sim.setFaults(faults);
        const CliResult r = RunCliProcess({"--port", sim.slavePath(), "read", "--json"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.constData();
        EXPECT_EQ(sim.counters().blockReads, c.blockReads);
        EXPECT_TRUE(r.err.startsWith(c.errorLine)) << r.err.constData();
        EXPECT_EQ(sim.counters().signOffs, c.signOffs);
    }
}

TEST(CliProcess, SimulateInfoAndReadAsTextAndJson)
{
    // A folder without settings: built-in sensor types and English words.
    QTemporaryDir dir;
    const CliResult text = RunCliProcess({"--simulate", "info"}, 30000, dir.path());
    ASSERT_EQ(text.exitCode, 0) << text.err.constData();
    EXPECT_TRUE(text.out.startsWith("DeviceInfo:\n")) << text.out.constData();
    EXPECT_TRUE(QString::fromUtf8(text.out).contains(QRegularExpression("\n  FirmwareVersion: +2\\.3\n")));

    const CliResult json = RunCliProcess({"--simulate", "--json", "info"});
    ASSERT_EQ(json.exitCode, 0) << json.err.constData();
    const QJsonObject info = ParseObject(json.out);
    EXPECT_EQ(info.keys().size(), kDeviceInfoFields.size());
    EXPECT_EQ(info["ModelCode"], 1);
    EXPECT_EQ(info["FirmwareVersion"], 23);
    EXPECT_TRUE(info["SerialNumber"].isString());

    // read: the values a technician reads, the raw ones in the JSON form.
    const CliResult read = RunCliProcess({"--simulate", "read"}, 30000, dir.path());
    ASSERT_EQ(read.exitCode, 0) << read.err.constData();
    for (const char* line : {"\n  LifeRemaining: +20 Months 29 Days\n", "\n  HighAlarm: +15\\.0 ppm\n",
                             "\n  CalInterval: +180 Days\n", "\n  SensorCode: +1 \\(H2S\\)\n",
                             "\n  LastCalStamp: +~ 13\\.08 Days \\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\\)\n"})
        EXPECT_TRUE(QString::fromUtf8(read.out).contains(QRegularExpression(line))) << line << read.out.constData();
    const CliResult readJson = RunCliProcess({"--simulate", "--json", "read"}, 30000, dir.path());
    ASSERT_EQ(readJson.exitCode, 0) << readJson.err.constData();
    const QJsonObject sensor = ParseObject(readJson.out)["SensorPage"].toObject();
    EXPECT_EQ(sensor["HighAlarm"], 150);
    EXPECT_EQ(sensor["CalInterval"], 15552000);
}

TEST(CliProcess, AnotherModelShowsItsIdentityThenFails)
{
    SimDetector::Options options = UnpacedSim();
    options.modelCode = 2;
    SimDetector sim(options);
    const CliResult r = RunCliProcess({"--port", sim.slavePath(), "--json", "info"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(ParseObject(r.out)["ModelCode"], 2);
    EXPECT_EQ(r.err, "lumaro-cli: LinkResult 146: the detector is of another model\n");
    EXPECT_EQ(sim.counters().signOffs, 1);
}

TEST(CliProcess, FailedOperationsNameTheirResult)
{
    struct Case {
        const char* name;
        SimFaults faults;
        QStringList command;
        const char* errorLine;
        bool identityShown;
        int signOffs;  // after a result that shows the detector awake only
    };
    SimFaults silent;
    silent.silent = true;
    SimFaults nakSettingsPage;
    nakSettingsPage.nakCommands = {0x5F};
    SimFaults errorSensorPage;
    errorSensorPage.errorCommands = {0x50};
    const Case cases[] = {
        {"silent", silent, {"info"}, "lumaro-cli: LinkResult 160: the detector did not answer the wake-up\n", false, 0},
        {"settings page refused", nakSettingsPage, {"read"},
         "lumaro-cli: LinkResult 176: the detector refused the command (NAK)\n", true, 1},
        {"sensor page error", errorSensorPage, {"read"},
         "lumaro-cli: LinkResult 177: the detector answered with an error\n", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimDetector sim(UnpacedSim());
        sim.setFaults(c.faults);
        const CliResult r = RunCliProcess(QStringList{"--port", sim.slavePath()} + c.command);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.errorLine);
        EXPECT_EQ(r.out.startsWith("DeviceInfo:\n"), c.identityShown) << r.out.constData();
        EXPECT_FALSE(r.out.contains("SettingsPage")) << r.out.constData();
        EXPECT_GT(sim.counters().wakeFrames, 0);
        EXPECT_EQ(sim.counters().signOffs, c.signOffs);
    }
}

TEST(CliProcess, BadArgumentsGiveOneLineAndStatusTwo)
{
    const QStringList cases[] = {
        {},
        {"frobnicate"},
        {"--port"},
        {"--port", "/dev/null", "--simulate", "info"},
        {"--verbose", "read"},
        {"info", "read"},
        {"--simulate", "gas-log", "--seconds", "2678401"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliResult r = RunCliProcess(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("lumaro-cli: ")) << r.err.constData();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        EXPECT_TRUE(r.err.contains("; see lumaro-cli help")) << r.err.constData();
    }
    const CliResult help = RunCliProcess({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: lumaro-cli"));
}

TEST(CliProcess, PortsListsTheGivenPort)
{
    SimDetector sim(UnpacedSim());
    const CliResult text = RunCliProcess({"--port", sim.slavePath(), "ports"});
    ASSERT_EQ(text.exitCode, 0) << text.err.constData();
    const QStringList lines = QString::fromUtf8(text.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << text.out.constData();
    EXPECT_TRUE(lines[0].contains(QRegularExpression("^[0-9]+ ")));
    EXPECT_TRUE(lines[0].endsWith(sim.slavePath()));

    const CliResult json = RunCliProcess({"--port", sim.slavePath(), "ports", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.constData();
    const QJsonArray ports = QJsonDocument::fromJson(json.out).array();
    ASSERT_EQ(ports.size(), 1);
    EXPECT_EQ(ports[0].toObject()["Device"], sim.slavePath());
    // Listing the ports opens none of them.
    EXPECT_EQ(sim.counters().wakeFrames, 0);
}

TEST(CliProcess, PortThatCannotBeOpened)
{
    const CliResult r = RunCliProcess({"--port", "/nonexistent/ttyQOR0", "info"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_TRUE(r.err.startsWith("lumaro-cli: /nonexistent/ttyQOR0: ")) << r.err.constData();
    EXPECT_TRUE(r.err.contains("Error: ")) << r.err.constData();
}

#ifdef QOR_SIM_PATH
TEST(CliProcess, ReadsADetectorServedByAnotherProgram)
{
    EnsureApp();
    QProcess server;
    server.start(QStringLiteral(QOR_SIM_PATH), {"--no-pacing"});
    ASSERT_TRUE(server.waitForStarted());
    while (!server.canReadLine())
        ASSERT_TRUE(server.waitForReadyRead(10000)) << "qor-sim printed no slave path";
    const QString path = QString::fromLocal8Bit(server.readLine()).trimmed();
    ASSERT_FALSE(path.isEmpty());

    const CliResult r = RunCliProcess({"--port", path, "read", "--json"});
    server.terminate();
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished();
    }
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonObject got = ParseObject(r.out);
    EXPECT_EQ(got.keys(), (QStringList{"DeviceInfo", "Due", "SensorPage", "SettingsPage"}));
    EXPECT_EQ(got["DeviceInfo"].toObject()["ModelCode"], 1);
    EXPECT_EQ(got["SettingsPage"].toObject().size(), kSettingsPageFields.size());
    EXPECT_EQ(got["SensorPage"].toObject().size(), kSensorPageFields.size());
}
#endif

TEST(CliProcess, ChangeSpanShowsTheOldAndTheReadBackValue)
{
    SimDetector sim(UnpacedSim());
    const CliResult r = RunCliProcess({"--port", sim.slavePath(), "change-span", "50.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, "[H2S] 25.0 => 50.5\n");
    EXPECT_EQ(SensorPageFromWire(sim.state().sensorWire).SpanGas, 505);

    const CliResult json = RunCliProcess({"--port", sim.slavePath(), "change-span", "0", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.constData();
    const QJsonObject got = ParseObject(json.out);
    EXPECT_EQ(got["OldSpanGas"], 505);
    EXPECT_EQ(got["SpanGas"], 0);
    EXPECT_EQ(got["SensorType"], "H2S");

    // A refused write: exit 1 with the result, the value unchanged.
    SimFaults f;
    f.nakCommands = {0x91};
    sim.setFaults(f);
    const CliResult refused = RunCliProcess({"--port", sim.slavePath(), "change-span", "12"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_TRUE(refused.err.startsWith("lumaro-cli: LinkResult 176")) << refused.err.constData();
    EXPECT_EQ(SensorPageFromWire(sim.state().sensorWire).SpanGas, 0);
}
