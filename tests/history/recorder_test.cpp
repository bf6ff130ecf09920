// Recording off the caller's thread: records queue while the file cannot be
// written and are written once it can; failures are said once.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "HistoryRecorder.h"
#include "HistorySession.h"
#include "HistorySamples.h"
#include "HistoryTestSupport.h"

namespace {

using namespace std::chrono_literals;
using history_test::FileHash;
using history_test::RawDb;
namespace samples = history_samples;

class RecorderTest : public ::testing::Test {
protected:
    HistoryRecorder::Options options() const { return {path, {}, 50, true, 20ms}; }
    QStringList idsInFile() const
    {
        HistoryStore store(path);
        QStringList ids;
        for (const HistoryRecord& r : store.list(QString(), 0)) ids.prepend(r.id);  // oldest first
        return ids;
    }
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("LUMARO.DB"));
};

TEST_F(RecorderTest, WritesEveryRecordInTheOrderSubmitted)
{
    QStringList submitted;
    {
        HistoryRecorder recorder(options());
        for (int i = 0; i < 20; ++i) {
            HistoryRecord r = samples::Read(QStringLiteral("QA%1").arg(i % 3), 1000);  // one millisecond for all
            submitted << r.id;
            recorder.submit(r);
        }
        EXPECT_TRUE(recorder.flush(30s));
        EXPECT_EQ(recorder.queued(), 0);
        EXPECT_EQ(idsInFile(), submitted);
        for (int i = 0; i < 30; ++i) {
            HistoryRecord r = samples::Read(QStringLiteral("QB"), 2000 + i);
            submitted << r.id;
            recorder.submit(r);
        }
        EXPECT_TRUE(recorder.takeWarnings().isEmpty());
    }  // the end writes what is still queued
    EXPECT_EQ(idsInFile(), submitted);
}

TEST_F(RecorderTest, ALockedFileHoldsRecordsBackUntilItIsFree)
{
    {
        HistoryStore store(path);
        ASSERT_TRUE(store.open());
    }
    RawDb other(path);
    ASSERT_TRUE(other.exec(QStringLiteral("BEGIN IMMEDIATE")));

    HistoryRecorder recorder(options());
    QStringList submitted;
    for (int i = 0; i < 3; ++i) {
        HistoryRecord r = samples::Read(QStringLiteral("QA1"), 1000 + i);
        submitted << r.id;
        recorder.submit(r);
    }
    EXPECT_FALSE(recorder.flush(30s));  // returns on the first failed attempt
    EXPECT_EQ(recorder.queued(), 3);
    const QStringList said = recorder.takeWarnings();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral("locked"))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(path));
    EXPECT_TRUE(said[0].contains(QStringLiteral("not affected")));

    ASSERT_TRUE(other.exec(QStringLiteral("ROLLBACK")));
    EXPECT_TRUE(recorder.flush(30s));
    EXPECT_EQ(idsInFile(), submitted);
    EXPECT_TRUE(recorder.takeWarnings().isEmpty());  // said once per session
    EXPECT_TRUE(recorder.storeWarning().told());
}

TEST_F(RecorderTest, ADamagedFileIsNeverTouchedAndTheEndDoesNotWaitForIt)
{
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x13'));
    }
    const QByteArray hash = FileHash(path);
    {
        HistoryRecorder recorder(options());
        recorder.submit(samples::Read(QStringLiteral("QA1"), 1));
        recorder.submit(samples::Read(QStringLiteral("QA1"), 2));
        EXPECT_FALSE(recorder.flush(30s));
        EXPECT_TRUE(recorder.storeWarning().first().contains(path));
        EXPECT_TRUE(recorder.storeWarning().first().contains(QStringLiteral("not a database")));
        EXPECT_EQ(recorder.takeWarnings().size(), 1);
    }
    EXPECT_EQ(FileHash(path), hash);
}

TEST_F(RecorderTest, ARecordTheStoreRefusesIsDroppedAndTheRestWritten)
{
    HistoryRecorder recorder(options());
    const HistoryRecord first = samples::Everything(QStringLiteral("QA1"), 1);
    HistoryRecord clash = samples::Everything(QStringLiteral("QA2"), 2);
    clash.certificate = first.certificate;
    const HistoryRecord after = samples::Read(QStringLiteral("QA3"), 3);
    recorder.submit(first);
    recorder.submit(clash);
    recorder.submit(after);
    EXPECT_FALSE(recorder.flush(30s));  // not every record was written
    EXPECT_TRUE(recorder.flush(30s));
    EXPECT_EQ(recorder.queued(), 0);
    EXPECT_EQ(idsInFile(), (QStringList{first.id, after.id}));
    EXPECT_TRUE(recorder.storeWarning().first().contains(QStringLiteral("UNIQUE"))) << recorder.storeWarning().first().toStdString();
}

TEST_F(RecorderTest, WithoutAServerThereIsNothingToSync)
{
    HistoryRecorder recorder(options());
    recorder.requestSync();
    const HistorySyncReport report = recorder.waitForSync(1s);
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(report.error.contains(QStringLiteral("no fleet history server")));
}

}  // namespace

TEST_F(RecorderTest, TheSessionRecordsOnlyWhileStartedAndWritesItsQueueWhenStopped)
{
    HistorySession::Submit(samples::Read(QStringLiteral("QN"), 500));  // no session: dropped, nothing waits
    EXPECT_EQ(HistorySession::Recorder(), nullptr);
    HistorySession::Start(options());
    ASSERT_NE(HistorySession::Recorder(), nullptr);
    const HistoryRecord r = samples::Read(QStringLiteral("QS"), 600);
    HistorySession::Submit(r);
    HistorySession::Stop(30s);
    EXPECT_EQ(HistorySession::Recorder(), nullptr);
    EXPECT_EQ(idsInFile(), QStringList{r.id});
}
