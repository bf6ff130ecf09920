// lumaro-cli's calibration records: calibrate and bump run in this process
// (with the history session a run of the program starts) against a
// simulated detector on a fresh pseudo-terminal, then the certificate of the
// record made by the built lumaro-cli from the history file in the same
// working folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "CalibrationRecord.h"
#include "CliProcess.h"
#include "InProcessCli.h"
#include "HistoryCapture.h"
#include "HistorySamples.h"
#include "MessageTable.h"
#include "PdfText.h"
#include "ProfileFile.h"
#include "SimDetector.h"
#include "SensorAgeing.h"
#include "SimOptions.h"

namespace {

// Gives each test a simulated detector and a working folder with a LUMARO.INI, runs commands on
// them and compares their output with the history records they leave. Run puts the detector's port
// before the arguments and passes them to RunHere, which the tests of the history command call
// directly. A calibration or bump test is recorded while a HistoryCapture is alive, and the
// captured record then supplies the id and certificate number expected in the output. Certificates
// are made by a separate process started in the same folder, so the record must be in the history
// file before that process starts.
class CliRecords : public CliInFolder {
protected:
    void SetUp() override
    {
        CliInFolder::SetUp();
        EnsureApp();
        ProfileFile ini(dir.filePath(QStringLiteral("LUMARO.INI")));
        ini.setValue(QStringLiteral("CERTIFICATE"), QStringLiteral("Shop"), QStringLiteral("Nordgas Service GmbH"));
        ini.setValue(QStringLiteral("CERTIFICATE"), QStringLiteral("Technician"), QStringLiteral("J. Brandt"));
        // The certificate test expects the shop and technician set above on the PDF. A fatal
        // failure in SetUp keeps gtest from running the test body, so no test goes on without the
        // file.
        ASSERT_TRUE(ini.save());
        sim.withState([](SimState& s) {
            // Keeps the simulated calibrations short; a test that wants a failing one switches
            // calibrationWillPass itself.
            s.calibrationSeconds = 1;
            s.calibrationWillPass = true;
        });
    }

    // One command of lumaro-cli in this process, on the simulated detector.
    int Run(const QStringList& args, QString* out = nullptr, QString* err = nullptr)
    {
        return RunHere(QStringList{QStringLiteral("--port"), sim.slavePath()} + args, out, err);
    }
    // Decodes the state held at the moment of the call, so a page taken before a command can be
    // compared with one taken after it.
    SensorPage DetectorPage() const { return SensorPageFromWire(sim.state().sensorWire); }

    // gtest builds a new fixture for each TEST_F, so changes made through withState last for the
    // rest of that test and no longer.
    SimDetector sim{UnpacedSim()};
};

// A calibration with a cylinder entered leaves its record, passed or not,
// and the certificate of the record holds every field of it.
TEST_F(CliRecords, CalibrateLeavesARecordWhoseCertificateHoldsEveryField)
{
    if (!HavePdfTools())
        GTEST_SKIP() << "poppler-utils is not installed (scripts/install-deps.sh installs it)";
    for (const bool pass : {true, false}) {
        SCOPED_TRACE(pass);
        sim.withState([&](SimState& s) { s.calibrationWillPass = pass; });
        // Read anew in each round, because the failing calibration starts from the detector as the
        // passing one left it.
        const SensorPage before = DetectorPage();
        QString out, err;
        std::vector<HistoryRecord> records;
        {
            // Has to exist before the command runs, or nothing is recorded. The records are copied
            // out before the block ends, and the capture is gone when the certificate process
            // starts.
            HistoryCapture history;
            EXPECT_EQ(Run({"calibrate", "--lot", "LOT-88A17", "--expiry", "2099-01-31"}, &out, &err), pass ? 0 : 1)
                << err.toStdString();
            records = history.records(QStringLiteral("Calibration"));
        }
        ASSERT_FALSE(records.empty());
        const HistoryRecord& r = records.front();
        const SensorPage after = DetectorPage();
        EXPECT_TRUE(out.contains(QStringLiteral("Record: ") + r.id)) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("Certificate No. ") + r.certificate)) << out.toStdString();
        const std::optional<CalibrationDetails> d = CalibrationOf(r);
        // Fatal, because the details and both of their snapshots are dereferenced below.
        ASSERT_TRUE(d && d->before && d->after);
        EXPECT_EQ(d->passed, pass);
        EXPECT_EQ(d->technician, "J. Brandt");
        EXPECT_EQ(d->before->spanCount, before.SpanCount);
        EXPECT_EQ(d->after->spanCount, after.SpanCount);
        EXPECT_EQ(d->cylinder, (TestGasCylinder{before.SpanGas, QStringLiteral("LOT-88A17"), QDate(2099, 1, 31)}));

        // Both rounds use the same name, so the second certificate has to replace the first for
        // its "Result Failed" to be found.
        const QString pdf = dir.filePath(QStringLiteral("cert.pdf"));
        const CliResult c = RunCliProcess({"certificate", r.id, "-o", pdf}, 30000, dir.path());
        ASSERT_EQ(c.exitCode, 0) << c.err.constData();
        EXPECT_EQ(c.out.trimmed(), pdf.toUtf8());
        // SpanGas counts tenths of a ppm, so 250 would be expected as "25.0 ppm". The Span and
        // Zero rows hold the count before the calibration and then the one after it, and the
        // record's time is expected as local time.
        ExpectWords(PdfText(pdf),
                    {"Nordgas Service GmbH", "Certificate No. " + r.certificate, "Serial Number " + r.detector.serialNumber,
                     "Sensor Type H2S", "User ID TECH01",
                     "Date and time " + r.time.toLocalTime().toString("yyyy-MM-dd HH:mm"),
                     QStringLiteral("Concentration %1 ppm").arg(before.SpanGas / 10.0, 0, 'f', 1),
                     "Lot number LOT-88A17", "Expiry date 2099-01-31",
                     QStringLiteral("Span %1 %2").arg(before.SpanCount).arg(after.SpanCount),
                     QStringLiteral("Zero %1 %2").arg(before.ZeroCount).arg(after.ZeroCount),
                     pass ? "Result Passed" : "Result Failed", "Technician J. Brandt", "Signature"});
        // -o - writes the PDF itself to standard output.
        const CliResult piped = RunCliProcess({"certificate", r.id, "-o", "-"}, 30000, dir.path());
        EXPECT_EQ(piped.exitCode, 0) << piped.err.constData();
        EXPECT_TRUE(piped.out.startsWith("%PDF-"));
    }
}

TEST_F(CliRecords, CertificateOfARecordThatIsNoCalibrationIsRefused)
{
    HistoryRecord read = history_samples::Read(QStringLiteral("QA1"), 1'741'944'000'000);
    {
        // The block closes the store before the lumaro-cli processes below open the same file.
        HistoryStore store(HistoryDatabasePath());
        ASSERT_TRUE(store.record(read).ok());
    }
    struct Case {
        QString id;
        const char* says;
    };
    const Case cases[] = {{read.id, "is not a calibration but ReadDevice"},
                          {QStringLiteral("no-such-record"), "there is no record no-such-record"}};
    for (const Case& c : cases) {
        const CliResult r = RunCliProcess({"certificate", c.id}, 30000, dir.path());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.constData();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // No -o was given, so the test cannot know what name a certificate would get; it looks for a
    // PDF of whatever name in the working folder.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.pdf")}).size(), 0);
}

// A sensor within 10 % of its minimum is named after the calibration.
TEST_F(CliRecords, TheNearMinimumNoteFollowsTheSpanCount)
{
    // Ten percent above 5300 is 5830, above 1822 about 2004. The span count after calibration is
    // expected to lie between the two, so the first minimum brings the note and the second does
    // not.
    for (const int minSpan : {5300, 1822}) {
        SCOPED_TRACE(minSpan);
        sim.withState([&](SimState& s) {
            // The state holds the page in wire form, so one field is changed by decoding the page,
            // setting the field and encoding the page again.
            SensorPage p = SensorPageFromWire(s.sensorWire);
            p.MinSpanCount = std::uint16_t(minSpan);
            s.sensorWire = EncodeSensorPage(p);
        });
        QString out, err;
        EXPECT_EQ(Run({"calibrate", "--expiry", "2099-01-31", "--json"}, &out, &err), 0) << err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(out.toUtf8()).object();
        EXPECT_EQ(o.value(QStringLiteral("NearMinimum")).toBool(), minSpan == 5300) << out.toStdString();
        // No history session: nothing recorded, and no record named.
        EXPECT_TRUE(o.value(QStringLiteral("Record")).isNull());
        EXPECT_EQ(Run({"calibrate", "--expiry", "2099-01-31"}, &out, &err), 0);
        // The wording is looked up in the message table, so a change of the text there does not
        // break this check.
        EXPECT_EQ(out.contains(MessageText(560)), minSpan == 5300) << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("Record:")));
    }
}

// Both verdicts of a bump test are recorded.
TEST_F(CliRecords, BumpTestsAreRecordedPassedOrFailed)
{
    // Lives through both rounds, so the second round finds two records. The front one must be the
    // newest, as its id is compared with the one just printed.
    HistoryCapture history;
    for (const bool gas : {true, false}) {
        SCOPED_TRACE(gas);
        sim.withState([&](SimState& s) {
            s.gasExposure = SimGasExposure{gas, 300, 1.0, 3.0, 0.0, true, true};
            // Set back so that the second round begins an exposure of its own instead of carrying
            // on with the first one's progress.
            s.gasExposureStarted = false;
            s.gasExposureReadings = 0;
        });
        QString out, err;
        EXPECT_EQ(Run({"bump", "--limit", "3", "--expiry", "2099-01-31"}, &out, &err), gas ? 0 : 1) << err.toStdString();
        const std::vector<HistoryRecord> records = history.records(QStringLiteral("BumpTest"));
        ASSERT_FALSE(records.empty());
        EXPECT_TRUE(out.contains(QStringLiteral("Record: ") + records.front().id)) << out.toStdString();
        const std::optional<BumpTestDetails> d = BumpTestOf(records.front());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->passed, gas);
        EXPECT_EQ(d->verdict, gas ? "passed" : "failed");
        EXPECT_EQ(d->cylinder.expiry, QDate(2099, 1, 31));
    }
    // One record for each round: 1 would mean that a verdict was not recorded, 3 that one was
    // recorded twice.
    EXPECT_EQ(history.records(QStringLiteral("BumpTest")).size(), 2u);
}

// history --detector SERIAL --calibrations: the numbers of the History
// window's chart (the passed calibrations, oldest first, with the counts
// after each and the newest MinSpanCount) and the forecast from three on.
TEST_F(CliRecords, HistoryCalibrationsGivesTheChartsNumbersAndTheForecast)
{
    // 24 × 60 × 60 × 1000 milliseconds.
    constexpr qint64 kDay = 86'400'000;
    // Far enough back that the newest sample, 200 days after t0, still lies in the past.
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch() - 400 * kDay;
    const QString serial = QStringLiteral("QA7731K02");
    // The last two numbers are the span counts before and after. Only the first two records may be
    // listed, since the fourth belongs to another detector.
    std::vector<HistoryRecord> records{
        history_samples::Calibration(serial, t0, 5476, 5400),
        history_samples::Calibration(serial, t0 + 100 * kDay, 5400, 5000),
        history_samples::Calibration(serial, t0 + 150 * kDay, 5000, 2000, false),  // failed: not a point
        history_samples::Calibration(QStringLiteral("QB1"), t0 + 160 * kDay, 5400, 5300),
    };
    {
        HistoryStore store(HistoryDatabasePath());
        for (const HistoryRecord& r : records) {
            ASSERT_TRUE(store.record(r).ok());
        }
    }
    QString out, err;
    // Two calibrations: the points, no forecast yet.
    EXPECT_EQ(RunHere({"history", "--detector", serial, "--calibrations", "--csv"}, &out, &err), 0);
    const QString firstTime = QDateTime::fromMSecsSinceEpoch(t0, Qt::UTC).toLocalTime().toString("yyyy-MM-dd HH:mm:ss");
    // The SpanCount column holds the count after each calibration, 5400 and 5000, not the 5476 and
    // 5400 found before it. Skipping empty parts drops the piece behind the last \r\n.
    EXPECT_EQ(out.split("\r\n", Qt::SkipEmptyParts),
              (QStringList{"Time,ZeroCount,SpanCount,MinSpanCount", firstTime + ",822,5400,1822",
                           QDateTime::fromMSecsSinceEpoch(t0 + 100 * kDay, Qt::UTC).toLocalTime().toString("yyyy-MM-dd HH:mm:ss") +
                               ",822,5000,1822"}));
    // Too few points is no failure: the command ends with 0, and the remark goes to standard
    // error, where it does not mix with the CSV rows.
    EXPECT_TRUE(err.contains("needs 3 calibrations")) << err.toStdString();

    records.push_back(history_samples::Calibration(serial, t0 + 200 * kDay, 5000, 4700));
    {
        HistoryStore store(HistoryDatabasePath());
        ASSERT_TRUE(store.record(records.back()).ok());
    }
    // The expected month comes from the program's own functions on the same records, so this test
    // checks what the command prints, not the forecast's arithmetic. The failed calibration is
    // still in the list handed to CalibrationPointsOf.
    std::vector<HistoryRecord> mine;
    for (const HistoryRecord& r : records)
        if (r.detector.serialNumber == serial)
            mine.push_back(r);
    const CalibrationSeries series = CalibrationPointsOf(mine);
    const std::optional<QDate> end = ForecastEndOfLife(series.points, 1822);
    ASSERT_TRUE(end);

    EXPECT_EQ(RunHere({"history", "--detector", serial, "--calibrations"}, &out, &err), 0);
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    // The heading, three calibrations and the forecast.
    ASSERT_EQ(lines.size(), 5) << out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("Time")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(firstTime + "  822")) << lines[1].toStdString();
    EXPECT_TRUE(lines[3].contains("  4700  ")) << lines[3].toStdString();
    EXPECT_EQ(lines[4], "sensor end of life expected about " + end->toString("yyyy-MM"));

    EXPECT_EQ(RunHere({"history", "--detector", serial, "--calibrations", "--json"}, &out, &err), 0);
    const QJsonObject o = QJsonDocument::fromJson(out.toUtf8()).object();
    EXPECT_EQ(o["SerialNumber"], serial);
    EXPECT_EQ(o["MinSpanCount"], 1822);
    EXPECT_EQ(o["EndOfLife"], end->toString("yyyy-MM"));
    ASSERT_EQ(o["Calibrations"].toArray().size(), 3);
    EXPECT_EQ(o["Calibrations"].toArray()[2].toObject()["SpanCount"], 4700);

    // Only the parser is called here: the missing serial number is found before a command runs.
    const CliArgs noSerial = ParseCliArgs({"history", "--calibrations"});
    EXPECT_EQ(noSerial.error, "history --calibrations needs --detector SERIAL");
}

}  // namespace
