// lumaro-cli bump, the test gas cylinder of calibrate and bump, and the due
// dates of read, as processes against a simulated detector served from this
// process on a fresh pseudo-terminal, each in a working folder of its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "DueDates.h"
#include "MessageTable.h"
#include "ProfileFile.h"
#include "SimDetector.h"
#include "SimOptions.h"

namespace {

constexpr std::uint32_t kDay = 86400;

class CliBumpTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    CliResult Run(QStringList args, int timeoutMs = 60000)
    {
        args = QStringList{QStringLiteral("--port"), sim.slavePath()} + args;
        return RunCliProcess(args, timeoutMs, m_dir.path());
    }
    // Test gas of 30.0 ppm from the first to the third second of the
    // exposure, one second a reading.
    void Expose()
    {
        sim.withState([](SimState& s) {
            s.gasExposure = SimGasExposure{true, 300, 1.0, 3.0, 0.0, true, true};
            s.gasExposureStarted = false;
            s.gasExposureReadings = 0;
        });
    }
    QString Remembered(const char* key) const
    {
        return ReadProfileString(m_dir.filePath(QStringLiteral("LUMARO.INI")), "SENSORCAL", key,
                                 QStringLiteral("<none>"));
    }
    static QJsonObject Json(const QByteArray& out)
    {
        const QJsonDocument doc = QJsonDocument::fromJson(out);
        EXPECT_TRUE(doc.isObject()) << out.constData();
        return doc.object();
    }
    static QByteArray Expiry(int daysFromToday)
    {
        return QDate::currentDate().addDays(daysFromToday).toString(Qt::ISODate).toLatin1();
    }

    SimDetector sim{UnpacedSim()};
    QTemporaryDir m_dir;
};

TEST_F(CliBumpTest, PassesWithTestGasAndFailsWithout)
{
    Expose();
    const QString expiry = QString::fromLatin1(Expiry(30));
    CliResult r = Run({"bump", "--lot", "L-2291", "--expiry", expiry});
    ASSERT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 5) << r.out.constData();
    EXPECT_EQ(lines[0], "Bump Test ... OK");
    // The second reading, a second after the first (more on a loaded machine).
    EXPECT_TRUE(lines[1].startsWith("Time to alarm: ") && lines[1].endsWith(" sec")) << lines[1].constData();
    EXPECT_EQ(lines[2], "Peak: 30.0 ppm");
    EXPECT_EQ(lines[3], "Test gas cylinder: 25.0 ppm, Lot number L-2291, Expiry date " + expiry.toLatin1());
    EXPECT_TRUE(lines[4].startsWith("Record: ")) << lines[4].constData();  // the test's record in the history
    EXPECT_TRUE(r.err.startsWith("Apply the test gas\n")) << r.err.constData();
    EXPECT_TRUE(r.err.contains("\nRemove the gas\n")) << r.err.constData();
    EXPECT_TRUE(r.err.contains("30.0 ppm  Peak 30.0 ppm  LOW")) << r.err.constData();
    // The new cylinder is remembered for the sensor type.
    EXPECT_EQ(Remembered("H2S.Lot"), "L-2291");
    EXPECT_EQ(Remembered("H2S.Expiry"), expiry);

    // Without gas: the limit passes, exit 1, the reason said; the cylinder
    // is now the remembered one.
    sim.withState([](SimState& s) { s.gasExposure.enabled = false; });
    r = Run({"bump", "--limit", "2", "--json", "-q"});
    EXPECT_EQ(r.exitCode, 1) << r.err.constData();
    const QJsonObject o = Json(r.out);
    EXPECT_EQ(o["Passed"], false);
    EXPECT_EQ(o["Verdict"], "failed");
    EXPECT_EQ(o["Failure"], "no-response");
    EXPECT_EQ(o["Reason"], "The reading did not reach the low alarm level in time.");
    EXPECT_EQ(o["Limit"], 2);
    EXPECT_EQ(o["LowAlarm"], 10.0);
    EXPECT_EQ(o["SecondsToAlarm"], QJsonValue(QJsonValue::Null));
    EXPECT_EQ(o["Cylinder"].toObject()["Lot"], "L-2291");
    EXPECT_EQ(o["Cylinder"].toObject()["Usable"], true);
    EXPECT_EQ(r.err, "lumaro-cli: bump test not passed: The reading did not reach the low alarm level in time.\n");
    // Nothing was written to the detector by either.
    const SimCounters c = sim.counters();
    for (int cmd : {0x40, 0x41, 0x42, 0x90, 0x91})
        EXPECT_EQ(c.commands[std::size_t(cmd)], 0) << cmd;
}

// A cylinder that has expired, or whose expiry date is not known, is refused
// by calibrate's span and full steps and by bump before anything is sent
// (exit 2), unless --expired-gas-ok is given; the zero step takes none.
TEST_F(CliBumpTest, AnOutOfDateCylinderIsRefusedBeforeAnyStep)
{
    struct Case {
        QStringList args;
        int exitCode;
        QByteArray said;  // the start of standard error; empty: not refused
    };
    const QByteArray yesterday = Expiry(-1);
    const Case cases[] = {
        {{"calibrate"}, 2, "lumaro-cli: the expiry date of the test gas cylinder is not known; give --lot LOT"},
        {{"bump"}, 2, "lumaro-cli: the expiry date of the test gas cylinder is not known;"},
        {{"calibrate", "--span", "--lot", "OLD", "--expiry", yesterday}, 2,
         "lumaro-cli: the test gas cylinder expired on " + yesterday + "; give the new cylinder's --lot and --expiry"},
        // Remembered from the line before, and refused again.
        {{"bump", "--json"}, 2, "lumaro-cli: the test gas cylinder expired on " + yesterday},
        {{"calibrate", "--zero"}, 0, {}},
        {{"bump", "--limit", "1", "--expired-gas-ok"}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const SimCounters before = sim.counters();
        const CliResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out.constData() << r.err.constData();
        const SimCounters after = sim.counters();
        if (!c.said.isEmpty()) {
            EXPECT_TRUE(r.err.startsWith(c.said)) << r.err.constData();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
            // Read, and nothing more: no step, no gas reading.
            for (int cmd : {0x20, 0x40, 0x41, 0x42, 0x90})
                EXPECT_EQ(after.commands[std::size_t(cmd)], before.commands[std::size_t(cmd)]) << cmd;
        }
    }
    EXPECT_EQ(Remembered("H2S.Lot"), "OLD");
    EXPECT_EQ(sim.counters().commands[0x40], 1);
}

// read shows when calibration and bump test are due, as the window does.
TEST_F(CliBumpTest, ReadShowsTheDueDates)
{
    sim.withState([](SimState& s) {
        SensorPage p = SensorPageFromWire(s.sensorWire);
        p.LastCalStamp = s.info.LifeCounter + 40 * kDay;
        p.CalInterval = 30 * kDay;
        p.LastBumpStamp = 0xFFFFFFFFu;
        p.BumpInterval = 30;
        s.sensorWire = EncodeSensorPage(p);
    });
    const CliResult text = Run({"read"});
    ASSERT_EQ(text.exitCode, 0) << text.err.constData();
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray due = now.addDays(-10).date().toString(Qt::ISODate).toLatin1();
    EXPECT_TRUE(text.out.endsWith("Due:\n  Calibration: " + due + " (Overdue)\n  BumpTest:    Never done (Overdue)\n"))
        << text.out.constData();

    const CliResult json = Run({"read", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.constData();
    const QJsonObject d = Json(json.out)["Due"].toObject();
    const QJsonObject cal = d["Calibration"].toObject();
    EXPECT_EQ(cal["Status"], "overdue");
    EXPECT_EQ(cal["Due"], QString::fromLatin1(due));
    EXPECT_EQ(cal["Never"], false);
    EXPECT_EQ(cal["Last"].toString().left(10), now.addDays(-40).date().toString(Qt::ISODate));
    const QJsonObject bump = d["BumpTest"].toObject();
    EXPECT_EQ(bump["Status"], "overdue");
    EXPECT_EQ(bump["Never"], true);
    EXPECT_EQ(bump["Due"], QJsonValue(QJsonValue::Null));
}

}  // namespace
