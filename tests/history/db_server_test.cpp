// The fleet history on a real PostgreSQL server: benches send what they
// recorded, through outages, without losing or doubling a record; the
// server answers the same questions as a bench; the password never comes
// from LUMARO.INI.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include <QFile>
#include <QTemporaryDir>

#include "HistoryRecorder.h"
#include "HistorySamples.h"
#include "HistoryServer.h"
#include "HistoryStore.h"
#include "HistoryTestSupport.h"
#include "PgServer.h"

namespace {

using namespace std::chrono_literals;
using history_test::PgServer;
using history_test::RawDb;
namespace samples = history_samples;

constexpr qint64 kT0 = 1'704'067'200'000;

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The initialisers read the old state before the body changes anything. m_had is kept beside
    // m_old because qgetenv gives an empty array both for an unset variable and for one set to
    // nothing.
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        // A null value removes the variable, while an empty but non-null one would set it to
        // nothing. The test cases below write {} to have a variable removed.
        if (value.isNull()) qunsetenv(name);
        else qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had) qputenv(m_name, m_old);
        else qunsetenv(m_name);
    }

private:
    // The pointer is kept, not the text, so the name must outlive the object; the callers here
    // pass string literals.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// GoogleTest builds the fixture anew for each test, so no test sees another's server, directory or
// environment. The members are built before SetUp runs, so the environment already names the
// password file when SetUp writes it.
class FleetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so a machine where the server
        // cannot start reports that reason once.
        ASSERT_TRUE(server.ok()) << server.error().toStdString();
        // The benches' passwords, where libpq looks for them.
        QFile f(passFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The fields are host, port, database, user and password. The stars match anything, so
        // libpq picks the line by user name alone, also for the databases that a test creates
        // later.
        f.write("*:*:*:bench1:bench1-secret\n*:*:*:bench2:bench2-secret\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);  // libpq ignores a password file others can read
    }

    // A bench's file with count Read Device records of detectors QD000..,
    // one a second from start.
    std::vector<HistoryRecord> recordOn(HistoryStore& store, int count, const QString& prefix, qint64 start)
    {
        std::vector<HistoryRecord> records;
        for (int i = 0; i < count; ++i) {
            // Seven serials take turns: with a count of 10 and the prefix QD, the serials run QD0
            // to QD6 and then QD0 to QD2 again, so detectors have several records, each at a time
            // of its own.
            records.push_back(samples::Read(QStringLiteral("%1%2").arg(prefix).arg(i % 7), start + 1000 * i));
            // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile
            // in a function that returns one.
            EXPECT_TRUE(store.record(records.back()).ok());
        }
        return records;
    }
    // The condition is pasted into the SQL as it stands. The count is asked over the admin
    // connection and not through HistoryServer, so it does not lean on the code under test.
    int serverCount(const QString& where = QStringLiteral("true"))
    {
        return server.adminValue(QStringLiteral("SELECT count(*) FROM records WHERE ") + where).toInt();
    }
    // When this equals serverCount(), no id is stored twice.
    int serverDistinct() { return server.adminValue(QStringLiteral("SELECT count(DISTINCT id) FROM records")).toInt(); }

    // The order of these members matters: passFile needs dir, passEnv needs passFile, and the
    // bench strings need server. Destruction runs backwards, so the environment is restored before
    // the directory and the server go.
    PgServer server;
    QTemporaryDir dir;
    QString passFile = dir.filePath(QStringLiteral("pgpass"));
    ScopedEnv passEnv{"PGPASSFILE", QFile::encodeName(passFile)};
    // libpq prefers PGPASSWORD to the password file, so a value left in the developer's shell
    // would override the file.
    ScopedEnv noPassword{"PGPASSWORD", QByteArray()};
    QString bench1 = server.serverString(QStringLiteral("bench1"));
    QString bench2 = server.serverString(QStringLiteral("bench2"));
};

TEST_F(FleetTest, RecordsAreSentWhenTheServerIsBackAndNeverTwice)
{
    HistoryStore store(dir.filePath(QStringLiteral("bench1.db")));
    recordOn(store, 10, QStringLiteral("QD"), kT0);

    ASSERT_TRUE(server.stop());
    const HistorySyncReport down = SyncHistory(store, bench1);
    EXPECT_FALSE(down.ok);
    EXPECT_TRUE(down.error.startsWith(QStringLiteral("fleet history server: "))) << down.error.toStdString();
    EXPECT_EQ(down.sent, 0);
    // A failed sync leaves the records marked as pending in the bench's file, and the next sync
    // works from that mark.
    EXPECT_EQ(down.pending, 10);

    ASSERT_TRUE(server.start()) << server.error().toStdString();
    const HistorySyncReport up = SyncHistory(store, bench1);
    EXPECT_TRUE(up.ok) << up.error.toStdString();
    EXPECT_EQ(up.sent, 10);
    EXPECT_EQ(up.inserted, 10);
    EXPECT_EQ(up.pending, 0);

    recordOn(store, 5, QStringLiteral("QE"), kT0 + 100000);
    const HistorySyncReport more = SyncHistory(store, bench1);
    EXPECT_TRUE(more.ok);
    EXPECT_EQ(more.sent, 5);
    // With nothing pending, a sync still succeeds and sends 0, so the server stays at 10 + 5 = 15
    // records.
    const HistorySyncReport nothing = SyncHistory(store, bench1);
    EXPECT_TRUE(nothing.ok);
    EXPECT_EQ(nothing.sent, 0);
    EXPECT_EQ(serverCount(), 15);
    EXPECT_EQ(serverDistinct(), 15);
}

TEST_F(FleetTest, AnOutageInTheMiddleOfASyncLosesAndDoublesNothing)
{
    HistoryStore store(dir.filePath(QStringLiteral("bench1.db")));
    const std::vector<HistoryRecord> records = recordOn(store, 600, QStringLiteral("QO"), kT0);

    HistorySyncOptions options;
    options.batchSize = 100;
    int batches = 0;
    options.afterBatch = [&](const HistorySyncReport&) {
        // The callback runs once a batch is through. Stopping the server after the second one
        // leaves 2 x 100 records sent and 600 - 200 = 400 pending.
        if (++batches == 2) {
            // ASSERT_TRUE leaves only the lambda here, not the test.
            ASSERT_TRUE(server.stop());  // the server goes while a sync runs
        }
    };
    const HistorySyncReport cut = SyncHistory(store, bench1, options);
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.sent, 200);
    EXPECT_EQ(cut.pending, 400);

    ASSERT_TRUE(server.start()) << server.error().toStdString();
    EXPECT_EQ(serverCount(), 200);  // what the server committed before it went
    options.afterBatch = nullptr;
    const HistorySyncReport rest = SyncHistory(store, bench1, options);
    EXPECT_TRUE(rest.ok) << rest.error.toStdString();
    EXPECT_EQ(rest.sent, 400);
    EXPECT_EQ(rest.pending, 0);

    // A batch the server committed but the bench could not mark (the
    // connection went between the two) is sent again and kept once.
    {
        RawDb raw(store.path());
        // Setting the mark back by hand imitates the lost acknowledgement. The rows are numbered
        // from 1, so 150 of the 600 become pending again while the server still has them.
        ASSERT_TRUE(raw.exec(QStringLiteral("UPDATE records SET pending = 1 WHERE seq <= 150")));
    }
    const HistorySyncReport again = SyncHistory(store, bench1, options);
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.sent, 150);
    // sent counts what the bench offered, inserted what was new to the server: 150 offered, 0 new.
    EXPECT_EQ(again.inserted, 0);

    EXPECT_EQ(serverCount(), 600);
    EXPECT_EQ(serverDistinct(), 600);
    HistoryServer fleet(bench1);
    // Compared in full: the first record, one from beyond the first 200, and the last.
    for (const HistoryRecord& r : {records.front(), records[250], records.back()}) EXPECT_EQ(fleet.find(r.id), r);
}

TEST_F(FleetTest, TwoBenchesFeedOneServerThatAnswersLikeABench)
{
    const QString file1 = dir.filePath(QStringLiteral("bench1.db"));
    const QString file2 = dir.filePath(QStringLiteral("bench2.db"));
    std::vector<HistoryRecord> all;
    {
        // Both files are written and closed in this block, before the threads open them again.
        HistoryStore one(file1), two(file2);
        for (int i = 0; i < 40; ++i) {
            // Both benches see detectors QT0..QT4 and write in turn.
            HistoryRecord r = i % 2 ? samples::Everything(QStringLiteral("QT%1").arg(i % 5), kT0 + 997 * i)
                                    : samples::Read(QStringLiteral("QT%1").arg(i % 5), kT0 + 997 * i);
            // The host name tells the two benches apart on the server, and the counts by host
            // below rely on it. Even i goes to BENCH-1 and odd i to BENCH-2, 20 each; every
            // detector gets 8 records, 4 from each bench.
            r.host = i % 2 ? QStringLiteral("BENCH-2") : QStringLiteral("BENCH-1");
            ASSERT_TRUE((i % 2 ? two : one).record(r).ok());
            all.push_back(r);
        }
    }

    // Each bench syncs from a thread of its own, at the same time, into an
    // empty database: one of them creates the tables.
    HistorySyncReport report1, report2;
    // Each thread opens its own store and fills its own report. The reports are read only after
    // both joins, so they need no lock.
    std::thread t1([&] {
        HistoryStore store(file1);
        report1 = SyncHistory(store, bench1);
    });
    std::thread t2([&] {
        HistoryStore store(file2);
        report2 = SyncHistory(store, bench2);
    });
    t1.join();
    t2.join();
    EXPECT_TRUE(report1.ok) << report1.error.toStdString();
    EXPECT_TRUE(report2.ok) << report2.error.toStdString();
    EXPECT_EQ(report1.sent + report2.sent, 40);
    EXPECT_EQ(serverCount(QStringLiteral("host = 'BENCH-1'")), 20);
    EXPECT_EQ(serverCount(QStringLiteral("host = 'BENCH-2'")), 20);

    // The same questions, the same answers: the fleet holds what both
    // benches hold together.
    QTemporaryDir merged;
    // One local file with all 40 records serves as the reference that the server's answers are
    // compared with.
    HistoryStore both(merged.filePath(QStringLiteral("both.db")));
    ASSERT_TRUE(both.recordAll(all).ok());
    // Read as bench2, so the answers must include records that bench1 sent.
    HistoryServer fleet(bench2);
    QString error;
    // QX has no records, so the comparison also covers a detector that neither side knows.
    for (const QString& serial : {QStringLiteral("QT0"), QStringLiteral("QT3"), QStringLiteral("QX")}) {
        EXPECT_EQ(fleet.list(serial, 0, &error), both.list(serial, 0)) << serial.toStdString() << error.toStdString();
        EXPECT_EQ(fleet.list(serial, 3), both.list(serial, 3));
    }
    // An empty serial asks for all detectors and a limit of 0 for no limit: 40 records of 5
    // detectors.
    EXPECT_EQ(fleet.list(QString(), 0).size(), 40u);
    EXPECT_EQ(fleet.newestPerDetector(false), both.newestPerDetector(false));
    EXPECT_EQ(fleet.newestPerDetector(true), both.newestPerDetector(true));
    EXPECT_EQ(fleet.newestPerDetector(false).size(), 5u);
    EXPECT_EQ(fleet.find(all[7].id), all[7]);  // every field, the odd texts included
    // Pasted into the SQL text, this id would turn the condition true for every row. Taken as a
    // plain value it matches nothing.
    EXPECT_FALSE(fleet.find(QStringLiteral("' OR '1'='1")));
}

TEST_F(FleetTest, BenchesMeetingAnEmptyDatabaseAllGetIn)
{
    // Several benches connect to an empty database at the same moment; one
    // creates the tables while the others look at what is there. None may
    // take the tables made a moment ago for a stranger's.
    constexpr int kBenches = 8;
    // Whether the connections really collide depends on timing, so the race is run six times, each
    // on a fresh database.
    for (int round = 0; round < 6; ++round) {
        const QString db = QStringLiteral("empty%1").arg(round);
        ASSERT_TRUE(server.createDatabase(db)) << server.error().toStdString();
        // Sized before the threads start. Each thread writes only its own element, so no lock is
        // needed as long as the vector is not resized.
        std::vector<QString> errors(kBenches);
        std::vector<std::thread> benches;
        for (int b = 0; b < kBenches; ++b)
            benches.emplace_back([&, b] {
                // Neighbouring benches use different users, so tables made by one user are also
                // met by the other. b is captured by value because the loop goes on changing it.
                HistoryServer fleet(server.serverString(b % 2 ? QStringLiteral("bench2") : QStringLiteral("bench1"), db));
                fleet.connect(&errors[b]);
            });
        for (std::thread& t : benches) t.join();
        for (int b = 0; b < kBenches; ++b) EXPECT_EQ(errors[b].toStdString(), "") << "round " << round << ", bench " << b;
    }
}

TEST_F(FleetTest, ThePasswordComesFromPostgresOwnClientConfiguration)
{
    const QString serviceFile = dir.filePath(QStringLiteral("pg_service.conf"));
    {
        QFile f(serviceFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The host is the server's socket directory; libpq takes a host that begins with a slash
        // as the place of a Unix socket.
        f.write(QStringLiteral("[fleet-bench2]\nhost=%1\nport=5432\ndbname=fleet\nuser=bench2\npassword=bench2-secret\n")
                    .arg(server.socketDir())
                    .toUtf8());
    }
    // This file is never created. Pointing PGPASSFILE at it hides both the fixture's password file
    // and the one in the user's home directory.
    const QString noPassFile = dir.filePath(QStringLiteral("none"));
    struct Case {
        const char* how;
        QString serverString;
        QByteArray passFile;
        QByteArray password;
        QByteArray services;
        bool connects;
    };
    // Each case that connects leaves one source with the right password, so a success shows that
    // this source was used.
    const Case cases[] = {
        {"the password file", bench1, QFile::encodeName(passFile), {}, {}, true},
        {"PGPASSWORD", bench2, QFile::encodeName(noPassFile), "bench2-secret", {}, true},
        {"a service", QStringLiteral("service=fleet-bench2"), QFile::encodeName(noPassFile), {}, QFile::encodeName(serviceFile), true},
        {"passfile= in the string", bench1 + QStringLiteral(" passfile=") + passFile, QFile::encodeName(noPassFile), {}, {}, true},
        {"nowhere", bench1, QFile::encodeName(noPassFile), {}, {}, false},
        {"a wrong one", bench1, QFile::encodeName(noPassFile), "guess", {}, false},
    };
    HistoryStore store(dir.filePath(QStringLiteral("bench.db")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // These three override the fixture's settings for one pass of the loop and put them back
        // at its end, so no case inherits a password from the one before.
        ScopedEnv passFileEnv("PGPASSFILE", c.passFile);
        ScopedEnv passwordEnv("PGPASSWORD", c.password);
        ScopedEnv serviceEnv("PGSERVICEFILE", c.services);
        const HistoryRecord r = samples::Read(QStringLiteral("QP1"), kT0);
        ASSERT_TRUE(store.record(r).ok());
        const HistorySyncReport report = SyncHistory(store, c.serverString);
        EXPECT_EQ(report.ok, c.connects) << report.error.toStdString();
        EXPECT_EQ(report.pending, c.connects ? 0 : 1);
        if (!c.connects) {
            // The text must name the password both when none is found and when a wrong one is
            // refused.
            EXPECT_TRUE(report.error.contains(QStringLiteral("password"))) << report.error.toStdString();
            RawDb raw(store.path());
            // Without this, the record that could not be sent would stay pending and be counted in
            // the next failing case, giving 2 instead of 1.
            ASSERT_TRUE(raw.exec(QStringLiteral("UPDATE records SET pending = 0")));  // the next case starts clean
        }
    }
}

TEST_F(FleetTest, TheRecorderSyncsAfterEachRecordAndSaysAnOutageOnce)
{
    HistoryRecorder recorder({dir.filePath(QStringLiteral("bench1.db")), bench1, 1000, true, 20ms});
    const HistoryRecord first = samples::Read(QStringLiteral("QR1"), kT0);
    recorder.submit(first);
    // flush waits for the bench's own file and waitForSync for the server, so the count on the
    // server is asked only after both.
    ASSERT_TRUE(recorder.flush(30s));
    HistorySyncReport report = recorder.waitForSync(60s);
    EXPECT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(serverCount(), 1);

    ASSERT_TRUE(server.stop());
    const HistoryRecord second = samples::Read(QStringLiteral("QR1"), kT0 + 1);
    recorder.submit(second);
    EXPECT_TRUE(recorder.flush(30s));  // the bench's own record does not wait for the server
    report = recorder.waitForSync(60s);
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.pending, 1);
    const QStringList said = recorder.takeWarnings();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("fleet history server: "))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("sent later")));

    ASSERT_TRUE(server.start());
    // No new record is submitted here, so the sync has to be asked for; it sends the one left over
    // from the outage.
    recorder.requestSync();
    report = recorder.waitForSync(60s);
    EXPECT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(serverCount(), 2);
    // The earlier takeWarnings emptied the list, so this shows that the successful sync added no
    // warning.
    EXPECT_TRUE(recorder.takeWarnings().isEmpty());
}

TEST_F(FleetTest, AServerOfANewerVersionIsNotWritten)
{
    HistoryStore store(dir.filePath(QStringLiteral("bench1.db")));
    recordOn(store, 3, QStringLiteral("QN"), kT0);
    ASSERT_TRUE(SyncHistory(store, bench1).ok);
    // The sync before this creates the tables, so the version can only be changed now.
    ASSERT_TRUE(server.admin({QStringLiteral("UPDATE history_schema SET version = 9")}));
    recordOn(store, 2, QStringLiteral("QN"), kT0 + 10000);
    const HistorySyncReport report = SyncHistory(store, bench1);
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(report.error.contains(QStringLiteral("newer version"))) << report.error.toStdString();
    // Refused records stay pending on the bench: the 2 new ones wait, and the server keeps its 3.
    EXPECT_EQ(report.pending, 2);
    EXPECT_EQ(serverCount(), 3);
}

}  // namespace
