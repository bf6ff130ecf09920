// lumaro-cli due, run in this process on a history of three detectors (one
// overdue, one due soon, one fresh), kept in the bench's SQLite file or on a
// real PostgreSQL server that the fixture starts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "InProcessCli.h"
#include "HistorySamples.h"
#include "HistoryServer.h"
#include "HistoryStore.h"
#include "PgServer.h"
#include "ProfileFile.h"
#include "Settings.h"

namespace {

constexpr qint64 kDayMs = 86'400'000;

// A Read Device of the detector daysAgo days ago, calibrated and bump tested
// doneDaysBefore days before that read, with intervals of 90 and 30 days.
HistoryRecord ReadOf(const QString& serial, int daysAgo, int doneDaysBefore)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    HistoryRecord r = history_samples::Read(serial, now - daysAgo * kDayMs);
    SensorPage sensor = *r.before.sensorPage();
    const DeviceInfo info = *r.before.deviceInfo();
    const SettingsPage settings = *r.before.settingsPage();
    sensor.CalInterval = 90u * 86400u;
    sensor.BumpInterval = 30;
    sensor.LastCalStamp = info.LifeCounter + std::uint32_t(doneDaysBefore) * 86400u;
    sensor.LastBumpStamp = sensor.LastCalStamp;
    r.before = HistorySnapshot::Of(&info, &settings, &sensor);
    return r;
}

class CliDue : public CliInFolder {
protected:
    void SetUp() override
    {
        CliInFolder::SetUp();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        records = {
            history_samples::Calibration(QStringLiteral("QF-OLD"), now - 210 * kDayMs, 5400, 5300, false),
            ReadOf(QStringLiteral("QF-OLD"), 200, 1),
            ReadOf(QStringLiteral("QF-SOON"), 1, 20),   // bump test due in 9 days
            ReadOf(QStringLiteral("QF-FRESH"), 1, 2),   // due in 88 and 28 days
        };
    }

    // lumaro-cli in this process; what it printed on standard output.
    QString Run(const QStringList& args, int expectedStatus = 0)
    {
        QString out, err;
        EXPECT_EQ(RunHere(args, &out, &err), expectedStatus) << err.toStdString();
        return out;
    }
    QStringList Serials(const QString& json)
    {
        QStringList serials;
        for (const QJsonValue& v : QJsonDocument::fromJson(json.toUtf8()).array())
            serials << v[QStringLiteral("SerialNumber")].toString();
        return serials;
    }
    // The same answers whichever history holds the records.
    void ExpectTheList()
    {
        const QString json = Run({"due", "--json"});
        EXPECT_EQ(Serials(json), (QStringList{"QF-OLD", "QF-SOON"})) << json.toStdString();
        const QJsonArray a = QJsonDocument::fromJson(json.toUtf8()).array();
        ASSERT_EQ(a.size(), 2);
        EXPECT_EQ(a[0][QStringLiteral("Calibration")][QStringLiteral("Status")], "overdue");
        EXPECT_EQ(a[0][QStringLiteral("BumpTest")][QStringLiteral("Status")], "overdue");
        EXPECT_EQ(a[0][QStringLiteral("LastCalibration")][QStringLiteral("Passed")], false);
        EXPECT_TRUE(a[0][QStringLiteral("LastBumpTest")].isNull());
        EXPECT_EQ(a[1][QStringLiteral("Calibration")][QStringLiteral("Status")], "fine");
        EXPECT_EQ(a[1][QStringLiteral("BumpTest")][QStringLiteral("Status")], "soon");

        EXPECT_EQ(Serials(Run({"due", "--within", "5", "--json"})), QStringList{"QF-OLD"});
        EXPECT_EQ(Serials(Run({"due", "--within", "100", "--json"})), (QStringList{"QF-FRESH", "QF-OLD", "QF-SOON"}));

        const QStringList csv = Run({"due", "--csv"}).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_EQ(csv.size(), 3);
        EXPECT_TRUE(csv[0].startsWith("SerialNumber,CalibrationDue,CalibrationStatus,"));
        EXPECT_TRUE(csv[1].startsWith("QF-OLD,")) << csv[1].toStdString();
        EXPECT_TRUE(csv[1].contains(",overdue,")) << csv[1].toStdString();
        EXPECT_TRUE(csv[1].endsWith(",0,,")) << csv[1].toStdString();

        const QString text = Run({"due"});
        EXPECT_TRUE(text.startsWith("Serial Number")) << text.toStdString();
        EXPECT_TRUE(text.contains("(Overdue)")) << text.toStdString();
        EXPECT_TRUE(text.contains("(Due soon)")) << text.toStdString();
        EXPECT_FALSE(text.contains("QF-FRESH"));
    }

    std::vector<HistoryRecord> records;
};

TEST_F(CliDue, FromTheBenchsOwnHistory)
{
    {
        HistoryStore store(HistoryDatabasePath());
        for (const HistoryRecord& r : records) {
            ASSERT_TRUE(store.record(r).ok());
        }
    }
    ExpectTheList();
}

TEST_F(CliDue, FromTheFleetServer)
{
    history_test::PgServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    const QString pass = dir.filePath(QStringLiteral("pgpass"));
    {
        QFile f(pass);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("*:*:fleet:bench1:bench1-secret\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    qputenv("PGPASSFILE", QFile::encodeName(pass));
    qunsetenv("PGPASSWORD");
    const QString bench1 = server.serverString(QStringLiteral("bench1"));
    {
        HistoryServer fleet(bench1);
        QString error;
        int inserted = 0;
        ASSERT_TRUE(fleet.send(records, &inserted, &error)) << error.toStdString();
        EXPECT_EQ(inserted, int(records.size()));
    }
    // The bench's own file holds nothing: the list comes from the server.
    ProfileFile ini(dir.filePath(QStringLiteral("LUMARO.INI")));
    ini.setValue(QStringLiteral("HISTORY"), QStringLiteral("Server"), bench1);
    ASSERT_TRUE(ini.save());
    ExpectTheList();

    // A server that is down: said, and the bench's own (empty) file read.
    ASSERT_TRUE(server.stop());
    QString out, err;
    EXPECT_EQ(RunHere({"due", "--json"}, &out, &err), 0);
    EXPECT_TRUE(err.contains("the history server cannot be reached")) << err.toStdString();
    EXPECT_TRUE(Serials(out).isEmpty());
}

}  // namespace
