// lumaro-cli event-log, status-log and eeprom as processes against simulated
// detectors on fresh pseudo-terminals, each in a temporary working folder
// without a language (so the files carry the built-in English texts).
#include <gtest/gtest.h>

#include <cstring>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "FileTargets.h"
#include "GoldenLogs.h"
#include "LogCsv.h"
#include "SimDetector.h"
#include "SimOptions.h"

namespace {

struct Bench {
    QTemporaryDir dir;
    SimDetector sim{UnpacedSim()};

    CliResult run(QStringList args)
    {
        args.prepend(sim.slavePath());
        args.prepend(QStringLiteral("--port"));
        return RunCliProcess(args, 30000, dir.path());
    }
    QStringList files() const { return EntriesBesideHistory(dir.path(), QDir::Files); }
};

TEST(CliLogs, EventLogWithoutOutputNameWritesTheProposedFileHere)
{
    Bench b;
    const CliResult r = b.run({"event-log"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    ASSERT_EQ(b.files().size(), 1);
    const QString name = b.files().first();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^QS00012345_EVENT_\\d{12}\\.CSV$")).match(name).hasMatch())
        << name.toStdString();
    const QString path = QDir(b.dir.path()).filePath(name);
    EXPECT_EQ(r.out, path.toUtf8() + '\n');
    const QByteArray file = ReadAll(path);
    EXPECT_EQ(WithoutRowTimes(file), WithoutRowTimes(GoldenLogFile("event_log.csv")));
    EXPECT_EQ(b.sim.counters().signOffs, 1);
}

TEST(CliLogs, StatusLogJsonHoldsTheRecordsOldestFirst)
{
    Bench b;
    const QString path = QDir(b.dir.path()).filePath(QStringLiteral("status.csv"));
    const CliResult r = b.run({"--json", "status-log", "-o", path});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(WithoutRowTimes(ReadAll(path)),
              WithoutRowTimes(GoldenLogFile("status_log.csv")));

    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o["File"].toString(), path);
    const QJsonArray records = o["Records"].toArray();
    ASSERT_EQ(records.size(), 24);
    const QJsonObject first = records.first().toObject();
    EXPECT_EQ(first["Type"].toInt(), 18);
    EXPECT_EQ(first["Detail"].toInt(), 3);
    EXPECT_EQ(first["Stamp"].toDouble(), 55000000.0 + 14 * 86400 + 3600);
    double previous = 1e12;
    for (const QJsonValue& v : records) {
        EXPECT_LT(v.toObject()["Stamp"].toDouble(), previous);
        previous = v.toObject()["Stamp"].toDouble();
    }
}

// With German chosen in the working folder's settings, the files carry its
// texts in its code page and read shows its words, as the window would.
TEST(CliLogs, TheChosenLanguageGivesTheTextsAndItsCodePage)
{
    Bench b;
    const QString languages = qEnvironmentVariable("LUMARO_SOURCE_DIR") + QStringLiteral("/lang/Language");
    QDir().mkpath(QDir(b.dir.path()).filePath(QStringLiteral("Language")));
    for (const QFileInfo& f : QDir(languages).entryInfoList(QDir::Files))
        ASSERT_TRUE(QFile::copy(f.filePath(), QDir(b.dir.path()).filePath(QStringLiteral("Language/") + f.fileName())));
    QFile settings(QDir(b.dir.path()).filePath(QStringLiteral("LUMARO.INI")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[SET]\r\nLANGUAGE=1\r\n");
    settings.close();

    const QString path = QDir(b.dir.path()).filePath(QStringLiteral("status.csv"));
    const CliResult r = b.run({"status-log", "-o", path});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QByteArray file = ReadAll(path);
    EXPECT_TRUE(file.contains("\r\nProdukt,Halvex QOR Single Gas Detector\r\nInhalt,Statusprotokoll\r\n"))
        << file.constData();
    EXPECT_TRUE(file.contains(",GAS,Pr\xFC" "fgas\xE4nderung,")) << file.constData();  // Windows-1252, not UTF-8
    EXPECT_FALSE(file.contains("\xC3"));

    const CliResult read = b.run({"read"});
    ASSERT_EQ(read.exitCode, 0) << read.err.constData();
    EXPECT_TRUE(QString::fromUtf8(read.out).contains(QRegularExpression("\n  LifeRemaining: +20 Monate 29 Tage\n")))
        << read.out.constData();
}

TEST(CliLogs, AnEmptyLogIsANoteAndNoFile)
{
    Bench b;
    b.sim.withState([](SimState& s) { s.eventLog.fill(char(0xFF)); });
    const CliResult r = b.run({"event-log"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("no records")) << r.err.constData();
    EXPECT_TRUE(b.files().isEmpty());
}

TEST(CliLogs, SerialNumbersCannotSteerThePath)
{
    Bench b;
    b.sim.withState([](SimState& s) { std::memcpy(s.info.SerialNumber, "../../x/y\\", 10); });
    const CliResult r = b.run({"status-log"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    ASSERT_EQ(b.files().size(), 1);
    EXPECT_TRUE(b.files().first().startsWith(QStringLiteral("xy_STATUS_"))) << b.files().first().toStdString();
}

TEST(CliLogs, EepromDumpAndItsFailures)
{
    Bench b;
    const CliResult ok = b.run({"eeprom"});
    ASSERT_EQ(ok.exitCode, 0) << ok.err.constData();
    ASSERT_EQ(b.files().size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^EEPROM_\\d{12}\\.CSV$")).match(b.files().first()).hasMatch());
    const SimState state = b.sim.state();
    const QByteArray dump = ReadAll(QDir(b.dir.path()).filePath(b.files().first()));
    EXPECT_EQ(dump, EepromDumpCsv(QByteArray(reinterpret_cast<const char*>(state.eeprom.data()), 2048)));
    // Written down by hand: 16 lines of an address and 128 bytes; the
    // settings page's serial number "QS00012345" from address 21 on; the
    // erased area from 1536 on.
    const QList<QByteArray> lines = dump.split('\n');
    ASSERT_EQ(lines.size(), 17) << dump.constData();
    EXPECT_TRUE(lines[0].startsWith("0,")) << lines[0].constData();
    EXPECT_EQ(lines[0].split(',').mid(22, 10).join(','), QByteArray("81,83,48,48,48,49,50,51,52,53"));
    QByteArray erased = "1536,";
    for (int i = 0; i < 128; ++i)
        erased += "255,";
    EXPECT_EQ(lines[12], erased + '\r');
    EXPECT_TRUE(lines[15].startsWith("1920,")) << lines[15].constData();
    EXPECT_EQ(b.sim.counters().signOffs, 1);

    // Block 5 fails three times: no file and the block named. The detector
    // stopped answering, so the link closes without the sign-off.
    SimFaults f;
    f.failBlockReads[5] = 3;
    b.sim.setFaults(f);
    const QString path = QDir(b.dir.path()).filePath(QStringLiteral("dump.csv"));
    const CliResult lost = b.run({"eeprom", "-o", path});
    EXPECT_EQ(lost.exitCode, 1);
    EXPECT_TRUE(lost.err.contains("LinkResult 162")) << lost.err.constData();
    EXPECT_TRUE(lost.err.contains("block 5 of 16")) << lost.err.constData();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(b.sim.counters().signOffs, 1);

    // A file that cannot be written: its path and the system's reason, and
    // the detector, which answered every block, got its sign-off.
    const QString blocked = QDir(b.dir.path()).filePath(QStringLiteral("missing/dump.csv"));
    const CliResult unwritable = b.run({"eeprom", "-o", blocked});
    EXPECT_EQ(unwritable.exitCode, 1);
    // Under the operation's name, as the window reports it.
    EXPECT_TRUE(unwritable.err.startsWith(("lumaro-cli: EEPROM Read: cannot write " + blocked + ": ").toUtf8()))
        << unwritable.err.constData();
    EXPECT_TRUE(unwritable.err.contains("The folder does not exist")) << unwritable.err.constData();
    EXPECT_EQ(b.sim.counters().signOffs, 2);
}

}  // namespace
