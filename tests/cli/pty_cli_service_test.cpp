// The service commands of lumaro-cli as processes against a simulated
// detector on a fresh pseudo-terminal: what the detector received, the exit
// status and the lines the command wrote.
#include <gtest/gtest.h>

#include <cstring>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "ConfigFile.h"
#include "RecordJson.h"
#include "SimDetector.h"
#include "SimOptions.h"

namespace {

SimDetector::Options WithHibernation(bool on)
{
    SimDetector::Options o = UnpacedSim();
    o.hibernation = on;
    return o;
}

CliResult RunAgainst(SimDetector& sim, const QStringList& command)
{
    return RunCliProcess(QStringList{"--port", sim.slavePath()} + command);
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

}  // namespace

TEST(CliService, RefusalsSendNothing)
{
    // Run without a terminal: the commands that would ask refuse unless --yes.
    const struct {
        QStringList command;
        const char* says;
    } cases[] = {
        {{"hibernate"}, "--yes"},
        {{"reset-logs"}, "--yes"},
        {{"test-output", "horn"}, "unknown output horn"},
        {{"logo", "SEVENTEEN LETTERS"}, "at most 16"},
        {{"logo", "LINE\nBREAK"}, "at most 16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.join(' ').toStdString());
        SimDetector sim(UnpacedSim());
        const CliResult r = RunAgainst(sim, c.command);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        EXPECT_TRUE(r.err.startsWith("lumaro-cli: ")) << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.constData();
        EXPECT_EQ(sim.counters().wakeFrames, 0);
        EXPECT_EQ(sim.counters().framesReceived, 0);
    }
}

TEST(CliService, HibernateWithYes)
{
    {
        SimDetector sim(UnpacedSim());
        const CliResult r = RunAgainst(sim, {"hibernate", "--yes"});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(r.out, "The detector hibernates.\n");
        EXPECT_EQ(sim.state().lastPowerMode, 0x1D);
        EXPECT_EQ(sim.counters().signOffs, 1);  // after the reading phase only
    }
    {
        SimDetector sim(WithHibernation(false));
        const CliResult r = RunAgainst(sim, {"hibernate", "--yes"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("does not support hibernation")) << r.err.constData();
        EXPECT_EQ(sim.counters().commands[0x1D], 0);
    }
    {
        SimDetector sim(UnpacedSim());
        SimFaults f;
        f.errorCommands = {0x1D};
        sim.setFaults(f);
        const CliResult r = RunAgainst(sim, {"hibernate", "--yes"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.startsWith("lumaro-cli: LinkResult 195: ")) << r.err.constData();
    }
}

TEST(CliService, CommandsWithoutQuestions)
{
    struct Case {
        QStringList command;
        const char* out;
        std::function<void(const SimState&, const SimCounters&)> check;
    };
    const Case cases[] = {
        {{"turn-off"}, "The detector is turned off.\n",
         [](const SimState& s, const SimCounters& c) {
             EXPECT_EQ(s.lastPowerMode, 0x1A);
             EXPECT_EQ(c.signOffs, 0);
         }},
        {{"test-output", "lled"}, "Output tested: lled\n",
         [](const SimState& s, const SimCounters& c) {
             EXPECT_EQ(s.lastOutputTest, 0x32);
             EXPECT_EQ(c.commands[0xA0], 0);  // not identified
             EXPECT_EQ(c.signOffs, 1);
         }},
        {{"logo", "ACME GAS"}, "Logo written: ACME GAS\n",
         [](const SimState& s, const SimCounters&) {
             EXPECT_EQ(QByteArray(SettingsPageFromWire(s.settingsWire).LogoText, 16),
                       QByteArray("ACME GAS") + QByteArray(8, '\0'));
         }},
        {{"reset-logs", "--yes"}, "Event log and status log cleared.\n",
         [](const SimState& s, const SimCounters&) { EXPECT_EQ(s.logResets, 1); }},
        {{"calibrate-start"}, "Calibration started.\n",
         [](const SimState& s, const SimCounters&) {
             EXPECT_TRUE(s.calibrationRunning);
             EXPECT_EQ(s.lastCalibrationStep, 0x42);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.join(' ').toStdString());
        SimDetector sim(UnpacedSim());
        const CliResult r = RunAgainst(sim, c.command);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(r.out, c.out);
        c.check(sim.state(), sim.counters());
    }

    // A refusal by the detector is reported under the function's own result.
    const std::pair<QStringList, std::uint8_t> refusals[] = {{{"turn-off"}, 0x1A}, {{"calibrate-start"}, 0x42}};
    const char* lines[] = {"lumaro-cli: LinkResult 193: ", "lumaro-cli: LinkResult 194: "};
    for (int i = 0; i < 2; ++i) {
        SimDetector sim(UnpacedSim());
        SimFaults f;
        f.errorCommands = {refusals[i].second};
        sim.setFaults(f);
        const CliResult r = RunAgainst(sim, refusals[i].first);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.startsWith(lines[i])) << r.err.constData();
    }
}

TEST(CliService, ConfigureFromFile)
{
    QTemporaryDir dir;
    SimDetector sim(UnpacedSim());
    const SimState before = sim.state();
    const PageImage detector{SettingsPageFromWire(before.settingsWire), SensorPageFromWire(before.sensorWire)};
    PageImage file = DefaultPageImage();
    file.Sensor.HighAlarm = 321;
    file.Sensor.SensorCode = std::uint8_t(detector.Sensor.SensorCode + 1);
    QByteArray bytes(reinterpret_cast<const char*>(&file), sizeof file);

    // Another sensor type: 147 and nothing written.
    const CliResult other = RunAgainst(sim, {"configure", WriteFile(dir, "other.bin", bytes)});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_TRUE(other.err.startsWith("lumaro-cli: LinkResult 147: ")) << other.err.constData();
    EXPECT_EQ(sim.counters().commands[0x91], 0);

    // The same type: written, and what the detector now holds is shown.
    file.Sensor.SensorCode = detector.Sensor.SensorCode;
    bytes = QByteArray(reinterpret_cast<const char*>(&file), sizeof file);
    const CliResult r = RunAgainst(sim, {"--json", "configure", WriteFile(dir, "unit.bin", bytes)});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const SimState after = sim.state();
    const QJsonObject shown = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(shown, ReadResultJson(after.info, SettingsPageFromWire(after.settingsWire),
                                    SensorPageFromWire(after.sensorWire)));
    // Written down by hand: the file's alarm level, and the detector's own
    // serial number and user ID kept.
    EXPECT_EQ(shown["SensorPage"].toObject()["HighAlarm"], 321);
    EXPECT_EQ(shown["SettingsPage"].toObject()["SerialNumber"], "QS00012345");
    EXPECT_EQ(shown["DeviceInfo"].toObject()["SerialNumber"], "QS00012345");
    EXPECT_EQ(shown["SettingsPage"].toObject()["UserId"], "TECH01");
    const PageImage expected = ComposeConfiguredImage(file, detector);
    EXPECT_EQ(EncodeSensorPage(expected.Sensor)[0], after.sensorWire[0]);
    EXPECT_EQ(std::memcmp(SettingsPageFromWire(after.settingsWire).SerialNumber, detector.Settings.SerialNumber, 10), 0);

    // A file that cannot be read: named in the message, nothing sent.
    SimDetector fresh(UnpacedSim());
    const QString missing = dir.filePath("missing.bin");
    const CliResult unread = RunAgainst(fresh, {"configure", missing});
    EXPECT_EQ(unread.exitCode, 1);
    EXPECT_TRUE(unread.err.contains(missing.toUtf8())) << unread.err.constData();
    EXPECT_EQ(fresh.counters().wakeFrames, 0);

    // An empty file would write the defaults: refused, before the detector is woken.
    const QString empty = WriteFile(dir, "empty.bin", {});
    const CliResult refused = RunAgainst(fresh, {"configure", empty});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains((empty + ": the file is empty (0 bytes)").toUtf8())) << refused.err.constData();
    EXPECT_EQ(fresh.counters().wakeFrames, 0);
}
