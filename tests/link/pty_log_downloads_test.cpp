// Log downloads and the EEPROM read against the simulated detector, and the
// files built from them: the event and status logs of the simulated detector
// hold every kind of record, and their files must match the golden files
// byte for byte (shipped English texts, Windows-1252, a fixed clock).
#include <gtest/gtest.h>

#include <QFile>

#include "BridgeFake.h"
#include "EventLog.h"
#include "Languages.h"
#include "LogDownloads.h"
#include "Settings.h"
#include "SimOnBridge.h"
#include "StatusLog.h"

namespace {

SimDetector::Options OfModel(std::uint8_t model)
{
    SimDetector::Options o = UnpacedSim();
    o.modelCode = model;
    return o;
}

struct Session : ConnectedSim {
    DirectOperationContext ctx;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;

    explicit Session(std::uint8_t model = 1) : ConnectedSim(OfModel(model))
    {
        ctx.onProgress = [this](std::int64_t done, std::int64_t total, const QString&) {
            progress.emplace_back(done, total);
        };
    }
};

// The golden file; with LUMARO_WRITE_GOLDEN set, actual is written as the
// new golden file first (to be reviewed before it is committed).
QByteArray Golden(const char* name, const QByteArray& actual)
{
    QFile f(QStringLiteral(LUMARO_TEST_DATA "/") + QLatin1String(name));
    if (qEnvironmentVariableIsSet("LUMARO_WRITE_GOLDEN")) {
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(actual) == actual.size());
        f.close();
    }
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// The shipped English texts: with no language installed the loader takes the
// built-in copy of the English file.
void LoadEnglish()
{
    LanguageList.clear();
    ASSERT_TRUE(LoadMessageTable(0).builtIn);
}

const QDateTime kNow(QDate(2026, 12, 30), QTime(5, 30, 0), Qt::UTC);

TEST(LogDownloads, EventLogFileOfTheSimulatedDetector)
{
    LoadEnglish();
    Session s;
    LogDownload d;
    ASSERT_EQ(DownloadLog(s.link, s.ctx, LogKind::Event, d), 0);
    const SimState state = s.sim.state();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(d.image.Data), 384), state.eventLog);
    EXPECT_EQ(d.image.Length, 384);
    EXPECT_EQ(EncodeSettingsPage(d.settings), state.settingsWire);
    EXPECT_EQ(EncodeSensorPage(d.sensor), state.sensorWire);
    EXPECT_EQ(s.progress.back(), (std::pair<std::int64_t, std::int64_t>(4, 4)));

    const auto records = SelectEventRecords(d.image, StampLimit(d.settings.ModelFlags));
    const QByteArray file = EventLogCsv(records, d.info, d.settings, false, kNow, EncodeForFiles);
    EXPECT_EQ(Golden("event_log.csv", file), file);
}

TEST(LogDownloads, StatusLogFileOfTheSimulatedDetector)
{
    LoadEnglish();
    Session s;
    LogDownload d;
    ASSERT_EQ(DownloadLog(s.link, s.ctx, LogKind::Status, d), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(d.image.Data), 896), s.sim.state().statusLog);
    EXPECT_EQ(s.sim.counters().blockReads, 2 * (2 + 7));  // every block read twice and compared

    const auto records = SelectStatusRecords(d.image, StampLimit(d.settings.ModelFlags));
    const QByteArray file = StatusLogCsv(records, d.info, d.settings, kNow, EncodeForFiles);
    EXPECT_EQ(Golden("status_log.csv", file), file);
}

TEST(LogDownloads, AFailedStepLeavesTheOutputAsItWas)
{
    {
        Session s(2);
        LogDownload d;
        d.image.Length = -7;
        EXPECT_EQ(DownloadLog(s.link, s.ctx, LogKind::Event, d), LR::WrongModel);
        EXPECT_EQ(d.image.Length, -7);
        EXPECT_EQ(s.sim.counters().blockReads, 0);
    }
    {
        Session s;
        SimFaults f;
        f.failBlockReads[1] = 1;  // the second block of the status log (pages are block 0)
        s.sim.setFaults(f);
        LogDownload d;
        d.image.Length = -7;
        EXPECT_EQ(DownloadLog(s.link, s.ctx, LogKind::Status, d), LR::NoResponse);
        EXPECT_EQ(d.image.Length, -7);
    }
}

TEST(LogDownloads, EepromBlocksAreTriedThreeTimes)
{
    Session s;
    SimFaults f;
    f.failBlockReads[3] = 2;
    s.sim.setFaults(f);
    EepromRead e;
    ASSERT_EQ(ReadEeprom(s.link, s.ctx, e), 0);
    const SimState state = s.sim.state();
    EXPECT_EQ(e.image, QByteArray(reinterpret_cast<const char*>(state.eeprom.data()), 2048));
    EXPECT_EQ(e.failedBlock, -1);
    EXPECT_EQ(s.sim.counters().blockReads, 2 + 2 * 16);
    EXPECT_EQ(s.progress.back(), (std::pair<std::int64_t, std::int64_t>(16, 16)));

    // Block 5 fails three times: the read stops there and names it.
    f.failBlockReads[5] = 3;
    s.sim.setFaults(f);
    s.progress.clear();
    ASSERT_EQ(ReadEeprom(s.link, s.ctx, e), LR::NoResponse);
    EXPECT_EQ(e.failedBlock, 5);
    EXPECT_EQ(e.image.size(), 5 * 128);
    EXPECT_EQ(s.progress.back(), (std::pair<std::int64_t, std::int64_t>(5, 16)));
}

}  // namespace
