// The bench's history file: what a record keeps, the questions it answers,
// its schema versions, and files it must leave alone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "HistorySamples.h"
#include "HistoryStore.h"
#include "HistoryTestSupport.h"
#include "Settings.h"

namespace {

using history_test::FileHash;
using history_test::RawDb;
namespace samples = history_samples;

constexpr qint64 kT0 = 1'704'067'200'000;  // 2024-01-01 00:00 UTC

class StoreTest : public ::testing::Test {
protected:
    QString file(const QString& name = QStringLiteral("LUMARO.DB")) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST(HistorySnapshotTest, KeepsTheIdentityAsReceivedAndThePagesInWireForm)
{
    PageImage pages = DefaultPageImage();
    pages.Sensor.LowAlarm = 0x0164;
    pages.Settings.LifeRemaining = 63'072'000;
    const DeviceInfo info = samples::Identity(QStringLiteral("QA7731K02"), 31);
    const HistorySnapshot s = HistorySnapshot::Of(&info, &pages.Settings, &pages.Sensor);

    ASSERT_EQ(s.identity.size(), 18);
    ASSERT_EQ(s.settings.size(), 128);
    ASSERT_EQ(s.sensor.size(), 128);
    EXPECT_EQ(s.sensor.mid(2, 2), QByteArray("\x01\x64", 2));            // big-endian on the wire
    EXPECT_EQ(s.settings.mid(40, 4), QByteArray("\x03\xC2\x67\x00", 4));
    EXPECT_EQ(s.identity.mid(8, 9), QByteArray("QA7731K02"));
    const SensorPage sensor = s.sensorPage().value();
    const SettingsPage settings = s.settingsPage().value();
    EXPECT_EQ(std::memcmp(&sensor, &pages.Sensor, sizeof sensor), 0);
    EXPECT_EQ(std::memcmp(&settings, &pages.Settings, sizeof settings), 0);

    const HistoryDetector d = DetectorFrom(s, true);
    EXPECT_EQ(d, (HistoryDetector{QStringLiteral("QA7731K02"), 1, 31, 3, 1, true}));

    // Without an identity block the settings page names the detector; an
    // 8-bit serial number reads in the detector's code page.
    std::memcpy(pages.Settings.SerialNumber, "QS\xC4" "1\0\0\0\0\0\0", 10);
    pages.Settings.FirmwareVersion = 22;
    const HistoryDetector fromPage = DetectorFrom(HistorySnapshot::Of(nullptr, &pages.Settings, nullptr), false);
    EXPECT_EQ(fromPage.serialNumber, QString::fromUtf8("QSÄ1"));
    EXPECT_EQ(fromPage.firmwareVersion, 22);
    EXPECT_EQ(fromPage.modelCode, -1);
    EXPECT_EQ(fromPage.sensorCode, -1);

    EXPECT_TRUE(HistorySnapshot{}.empty());
    const HistorySnapshot shortIdentity{QByteArray(17, 'x'), {}, {}};
    EXPECT_FALSE(shortIdentity.deviceInfo());
}

TEST(HistoryRecordTest, ANewRecordNamesItsBenchAndTime)
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const HistoryRecord a = NewHistoryRecord(QStringLiteral("ReadDevice"));
    const HistoryRecord b = NewHistoryRecord(QStringLiteral("ReadDevice"));
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.id.size(), 36);
    EXPECT_EQ(a.time.timeSpec(), Qt::UTC);
    EXPECT_GE(a.time, before);
    EXPECT_FALSE(a.host.isEmpty());
    EXPECT_FALSE(a.login.isEmpty());
    EXPECT_FALSE(a.toolVersion.isEmpty());
}

TEST_F(StoreTest, EveryPartOfARecordComesBackAsWritten)
{
    HistoryRecord bare;
    bare.id = QStringLiteral("00000000-0000-0000-0000-000000000001");
    bare.time = QDateTime::fromMSecsSinceEpoch(kT0, Qt::UTC);
    bare.operation = QStringLiteral("Connect");
    bare.result = 7;  // failed before the detector answered: nothing else known
    const HistoryRecord records[] = {samples::Everything(QStringLiteral("QA7731K02"), kT0 + 1), bare,
                                     samples::Read(QStringLiteral("QS00012345"), kT0 + 2)};

    {
        HistoryStore store(file());
        for (const HistoryRecord& r : records) ASSERT_TRUE(store.record(r).ok()) << store.warning().first().toStdString();
    }
    ASSERT_TRUE(QFile::exists(file()));
    HistoryStore reopened(file());
    for (const HistoryRecord& r : records) {
        QString error;
        const auto found = reopened.find(r.id, &error);
        ASSERT_TRUE(found) << r.operation.toStdString() << error.toStdString();
        EXPECT_EQ(*found, r) << r.operation.toStdString();
    }
    EXPECT_FALSE(reopened.find(QStringLiteral("no-such-id")));
    RawDb raw(file());
    EXPECT_EQ(raw.value(QStringLiteral("SELECT count(*) FROM records")).toInt(), 3);  // the statement text did nothing
    EXPECT_EQ(raw.value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
}

TEST_F(StoreTest, AnswersNewestFirstOneDetectorAtATime)
{
    HistoryStore store(file());
    const QString a = QStringLiteral("QA0000000A"), b = QStringLiteral("QB0000000B");
    std::vector<HistoryRecord> written = {
        samples::Read(a, kT0 + 1000), samples::Read(b, kT0 + 2000), samples::Read(a, kT0 + 3000),
        samples::Read(a, kT0 + 3000),  // the same millisecond: the one recorded later is newer
        samples::Read(b, kT0 + 500),   // recorded late, older in time
    };
    HistoryRecord failed = NewHistoryRecord(QStringLiteral("WriteDevice"));  // newest of a, without snapshot
    failed.time = QDateTime::fromMSecsSinceEpoch(kT0 + 4000, Qt::UTC);
    failed.detector.serialNumber = a;
    failed.result = 3;
    HistoryRecord anonymous = NewHistoryRecord(QStringLiteral("Connect"));  // no detector answered
    anonymous.time = QDateTime::fromMSecsSinceEpoch(kT0 + 5000, Qt::UTC);
    written.push_back(failed);
    written.push_back(anonymous);
    for (const HistoryRecord& r : written) ASSERT_TRUE(store.record(r).ok());

    const auto ids = [](const std::vector<HistoryRecord>& list) {
        QStringList out;
        for (const HistoryRecord& r : list) out << r.id;
        return out;
    };
    EXPECT_EQ(ids(store.list(a, 0)), (QStringList{failed.id, written[3].id, written[2].id, written[0].id}));
    EXPECT_EQ(ids(store.list(a, 2)), (QStringList{failed.id, written[3].id}));
    EXPECT_EQ(ids(store.list(b, 0)), (QStringList{written[1].id, written[4].id}));
    EXPECT_EQ(store.list(QStringLiteral("QZ"), 0).size(), 0u);
    EXPECT_EQ(store.list(QString(), 0).size(), written.size());
    EXPECT_EQ(store.list(QString(), 1).front().id, anonymous.id);

    EXPECT_EQ(ids(store.newestPerDetector(false)), (QStringList{failed.id, written[1].id}));
    EXPECT_EQ(ids(store.newestPerDetector(true)), (QStringList{written[3].id, written[1].id}));
}

TEST_F(StoreTest, CertificateNumbersAreUniqueInTheHistory)
{
    HistoryStore store(file());
    HistoryRecord first = samples::Everything(QStringLiteral("QA1"), kT0);
    HistoryRecord second = samples::Everything(QStringLiteral("QA2"), kT0 + 1);
    second.certificate = first.certificate;
    ASSERT_TRUE(store.record(first).ok());
    const HistoryOutcome clash = store.record(second);
    EXPECT_EQ(clash.status, HistoryWrite::Rejected);
    EXPECT_TRUE(clash.error.contains(file())) << clash.error.toStdString();
    EXPECT_EQ(store.list(QString(), 0).size(), 1u);
    second.certificate.clear();  // records without a certificate do not clash
    HistoryRecord third = samples::Read(QStringLiteral("QA3"), kT0 + 2);
    EXPECT_TRUE(store.record(second).ok());
    EXPECT_TRUE(store.record(third).ok());
}

// The first layout, as a bench that recorded before the fleet server and the
// calibration values existed holds it.
const char* const kVersion1[] = {
    "CREATE TABLE history_schema (version INTEGER NOT NULL)",
    "INSERT INTO history_schema (version) VALUES (1)",
    "CREATE TABLE records (seq INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE, time_ms INTEGER NOT NULL, host TEXT, "
    "login TEXT, tool_version TEXT, operation TEXT, result INTEGER, result_text TEXT, serial TEXT, model_code INTEGER, "
    "firmware_version INTEGER, hardware_version INTEGER, sensor_code INTEGER, simulated INTEGER, identity_before BLOB, "
    "settings_before BLOB, sensor_before BLOB, identity_after BLOB, settings_after BLOB, sensor_after BLOB, "
    "log_kind TEXT, log_image BLOB, csv_path TEXT, firmware_header BLOB, firmware_crc INTEGER, firmware_before INTEGER, "
    "firmware_after INTEGER, span_gas_before INTEGER, span_gas_after INTEGER)",
    "CREATE INDEX records_serial_time ON records (serial, time_ms)",
    "CREATE INDEX records_time ON records (time_ms)",
    "INSERT INTO records (id, time_ms, host, login, tool_version, operation, result, result_text, serial, model_code, "
    "firmware_version, sensor_code, simulated, sensor_before, span_gas_before, span_gas_after) VALUES "
    "('11111111-2222-3333-4444-555555555555', 1700000000000, 'BENCH-2', 'tech', '2.0.1.1', 'ChangeSpanGas', 0, 'OK', "
    "'QA7731K02', 1, 23, 1, 0, x'00960064', 250, 180)",
};

TEST_F(StoreTest, UpgradesAVersion1FileInPlaceAndKeepsItsRows)
{
    {
        RawDb raw(file());
        ASSERT_TRUE(raw.open());
        for (const char* statement : kVersion1) ASSERT_TRUE(raw.exec(QString::fromLatin1(statement))) << raw.error().toStdString();
    }
    HistoryStore store(file());
    QString error;
    ASSERT_TRUE(store.open(&error)) << error.toStdString();
    EXPECT_FALSE(store.isReadOnly());

    const auto old = store.find(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->operation, QStringLiteral("ChangeSpanGas"));
    EXPECT_EQ(old->host, QStringLiteral("BENCH-2"));
    EXPECT_EQ(old->time, QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC));
    EXPECT_EQ(old->detector.serialNumber, QStringLiteral("QA7731K02"));
    EXPECT_EQ(old->detector.hardwareVersion, -1);
    EXPECT_EQ(old->before.sensor, QByteArray("\x00\x96\x00\x64", 4));
    EXPECT_EQ(old->spanGasBefore, 250);
    EXPECT_EQ(old->spanGasAfter, 180);
    EXPECT_FALSE(old->started.isValid());
    EXPECT_TRUE(old->values.isEmpty());
    EXPECT_EQ(store.pendingCount(), 1);  // the old record goes to a fleet server too

    const HistoryRecord fresh = samples::Everything(QStringLiteral("QA7731K02"), kT0);
    ASSERT_TRUE(store.record(fresh).ok());
    EXPECT_EQ(store.find(fresh.id), fresh);
    EXPECT_EQ(store.list(QStringLiteral("QA7731K02"), 0).size(), 2u);

    RawDb raw(file());
    EXPECT_EQ(raw.value(QStringLiteral("SELECT version FROM history_schema")).toInt(), 2);
    EXPECT_EQ(raw.value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

TEST_F(StoreTest, AFileOfANewerVersionIsReadButNeverWritten)
{
    const HistoryRecord kept = samples::Read(QStringLiteral("QA1"), kT0);
    {
        HistoryStore store(file());
        ASSERT_TRUE(store.record(kept).ok());
    }
    {
        RawDb raw(file());
        ASSERT_TRUE(raw.exec(QStringLiteral("ALTER TABLE records ADD COLUMN later_field TEXT")));
        ASSERT_TRUE(raw.exec(QStringLiteral("UPDATE history_schema SET version = 3")));
        ASSERT_TRUE(raw.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
    }
    const QByteArray hash = FileHash(file());

    HistoryStore store(file());
    ASSERT_TRUE(store.open());
    EXPECT_TRUE(store.isReadOnly());
    EXPECT_TRUE(store.readOnlyReason().contains(QStringLiteral("newer version"))) << store.readOnlyReason().toStdString();
    EXPECT_TRUE(store.readOnlyReason().contains(QStringLiteral("read-only")));
    EXPECT_EQ(store.find(kept.id), kept);

    const HistoryOutcome refused = store.record(samples::Read(QStringLiteral("QA2"), kT0 + 1));
    EXPECT_EQ(refused.status, HistoryWrite::Unavailable);
    EXPECT_EQ(refused.error, store.readOnlyReason());
    EXPECT_FALSE(store.markSent({kept.id}));
    store.close();
    EXPECT_EQ(FileHash(file()), hash);
}

TEST_F(StoreTest, FilesThatAreNoHistoryAreLeftAsTheyAre)
{
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const QString& path)> make;
        const char* says;
    };
    const Case cases[] = {
        {"damaged", "damaged.db", [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(8192, '\x5A'));
         }, "not a database"},
        {"another program's database", "invoices.db", [](const QString& p) {
             RawDb raw(p);
             ASSERT_TRUE(raw.exec(QStringLiteral("CREATE TABLE invoices (n INTEGER)")));
         }, "not an instrument history"},
        {"a folder", "folder.db", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }, "not a regular file"},
        {"a missing folder", "gone/LUMARO.DB", [](const QString&) {}, "folder does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QString::fromLatin1(c.file));
        c.make(path);
        const QByteArray hash = FileHash(path);
        HistoryStore store(path);
        const HistoryOutcome first = store.record(samples::Read(QStringLiteral("QA1"), kT0));
        const HistoryOutcome second = store.record(samples::Read(QStringLiteral("QA1"), kT0 + 1));
        EXPECT_EQ(first.status, HistoryWrite::Unavailable);
        EXPECT_TRUE(first.error.contains(path)) << first.error.toStdString();
        EXPECT_TRUE(first.error.contains(QLatin1String(c.says))) << first.error.toStdString();
        EXPECT_FALSE(second.ok());
        EXPECT_EQ(FileHash(path), hash);

        // Said once: the first failure, until it was told.
        EXPECT_EQ(store.warning().first(), first.error);
        EXPECT_FALSE(store.warning().told());
        EXPECT_EQ(store.warning().takeUntold(), first.error);
        EXPECT_TRUE(store.warning().told());
        EXPECT_EQ(store.warning().takeUntold(), QString());
        EXPECT_TRUE(store.list(QString(), 0).empty());
    }
}

TEST_F(StoreTest, ALockHeldByAnotherProgramFailsTheWriteAndLosesNothing)
{
    const HistoryRecord kept = samples::Read(QStringLiteral("QA1"), kT0);
    HistoryStore store(file(), {50, nullptr});
    ASSERT_TRUE(store.record(kept).ok());
    const HistoryRecord next = samples::Read(QStringLiteral("QA1"), kT0 + 1);
    {
        RawDb other(file());
        ASSERT_TRUE(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
        const HistoryOutcome locked = store.record(next);
        EXPECT_EQ(locked.status, HistoryWrite::Unavailable);
        EXPECT_TRUE(locked.error.contains(QStringLiteral("locked"))) << locked.error.toStdString();
        ASSERT_TRUE(other.exec(QStringLiteral("ROLLBACK")));
    }
    EXPECT_TRUE(store.record(next).ok());
    EXPECT_EQ(store.list(QString(), 0).size(), 2u);
    EXPECT_EQ(store.find(kept.id), kept);
}

TEST_F(StoreTest, RecordsWaitForTheServerUntilMarkedSent)
{
    HistoryStore store(file());
    std::vector<HistoryRecord> records;
    for (int i = 0; i < 5; ++i) {
        records.push_back(samples::Read(QStringLiteral("QA%1").arg(i), kT0 - i));  // recorded order, not time order
        ASSERT_TRUE(store.record(records.back()).ok());
    }
    EXPECT_EQ(store.pendingCount(), 5);
    const auto firstThree = store.pending(3);
    ASSERT_EQ(firstThree.size(), 3u);
    EXPECT_EQ(firstThree[0].id, records[0].id);
    EXPECT_EQ(firstThree[2].id, records[2].id);
    ASSERT_TRUE(store.markSent({records[0].id, records[1].id, records[2].id}));
    EXPECT_EQ(store.pendingCount(), 2);
    EXPECT_EQ(store.pending(10).front().id, records[3].id);
}

class HistorySettingsTest : public ::testing::Test {
protected:
    void SetUp() override { AppFolder = dir.path() + "/"; }
    void TearDown() override { AppFolder.clear(); }
    void settings(const QByteArray& text) const
    {
        QFile f(AppFolder + "LUMARO.INI");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir dir;
};

TEST_F(HistorySettingsTest, TheDatabaseLivesBesideTheSettingsUnlessNamed)
{
    EXPECT_EQ(HistoryDatabasePath(), AppFolder + "LUMARO.DB");
    EXPECT_EQ(HistoryServerSetting(), QString());
    QFile(AppFolder + "lumaro.db").open(QIODevice::WriteOnly);
    EXPECT_EQ(HistoryDatabasePath(), AppFolder + "lumaro.db");  // found regardless of case, like the settings file

    const struct {
        QByteArray line;
        QString path;
    } cases[] = {
        {"Database=", AppFolder + "lumaro.db"},
        {"Database=records/bench1.db", AppFolder + "records/bench1.db"},
        {"database = \"/srv/shop/LUMARO.DB\"", "/srv/shop/LUMARO.DB"},
        {"Database=../shared/LUMARO.DB", QDir::cleanPath(dir.path() + "/../shared/LUMARO.DB")},
    };
    for (const auto& c : cases) {
        settings("[History]\r\n" + c.line + "\r\nServer=host=db.shop.example dbname=fleet user=bench1\r\n");
        EXPECT_EQ(HistoryDatabasePath(), c.path) << c.line.toStdString();
        EXPECT_EQ(HistoryServerSetting(), QStringLiteral("host=db.shop.example dbname=fleet user=bench1"));
    }
}

}  // namespace
