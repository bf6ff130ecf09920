// The bench's history file with other programs: a recording program killed at
// random moments, two programs recording at once, a disk that fills up.
#include <gtest/gtest.h>

#include <set>

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include "HistorySamples.h"
#include "HistoryStore.h"
#include "HistoryTestSupport.h"

namespace {

using history_test::RawDb;

// Takes what is buffered at the moment, so a second call would not give the same lines again.
// Skipping empty parts drops the one after the last newline.
QStringList Lines(QProcess& p)
{
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The ids the writer printed as committed.
void CollectCommitted(const QStringList& lines, std::set<QString>& committed)
{
    // The writer flushes after each line, so an id comes out right after its commit. mid(3) cuts
    // off "ok ".
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("ok "))) committed.insert(line.mid(3));
}

std::set<QString> IdsIn(const QString& path)
{
    // A query that fails gives an empty set, which the callers then report as lost records.
    std::set<QString> ids;
    RawDb raw(path);
    QSqlQuery q(raw.db());
    if (q.exec(QStringLiteral("SELECT id FROM records")))
        while (q.next()) ids.insert(q.value(0).toString());
    return ids;
}

QString IntegrityOf(const QString& path)
{
    // SQLite recovers an interrupted write when the file is next used, so the check sees the file
    // as the next program would. The answer is "ok" when nothing is wrong.
    RawDb raw(path);
    return raw.value(QStringLiteral("PRAGMA integrity_check")).toString();
}

// Waits until the process has printed at least `lines` lines (or ended).
int WaitForLines(QProcess& p, int lines, QByteArray& seen)
{
    // A chunk may end in the middle of a line, so raw bytes are collected and newlines counted.
    // With lines = 0 it returns at once without reading; it may also return with more lines than
    // asked for.
    while (seen.count('\n') < lines && p.state() != QProcess::NotRunning) {
        if (p.waitForReadyRead(10000)) seen += p.readAllStandardOutput();
        else if (p.state() == QProcess::NotRunning) break;
    }
    return int(seen.count('\n'));
}

TEST(HistoryProcessTest, AKillAtAnyMomentLeavesAConsistentFileWithEveryCommittedRecord)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LUMARO.DB"));
    // The seed is shown with a failure so that the same random numbers can be used again; the
    // exact moment of the kill still depends on the machine.
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);
    std::set<QString> committed;
    // All rounds use the same file and committed keeps growing, so a record from round 0 is looked
    // for again after each later kill that leaves a file.
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        QProcess writer;
        writer.start(QStringLiteral(HISTORY_WRITER_PATH),
                     {QStringLiteral("store"), path, QStringLiteral("0"), QStringLiteral("QK%1-").arg(round)});
        ASSERT_TRUE(writer.waitForStarted());
        // The first rounds are killed while the file is being created or
        // opened; later ones after a random number of records, a random
        // fraction of a record's time later.
        QByteArray seen;
        WaitForLines(writer, round < 3 ? 0 : int(random.bounded(40)), seen);
        QThread::usleep(random.bounded(round < 3 ? 20000 : 3000));
        writer.kill();  // SIGKILL
        ASSERT_TRUE(writer.waitForFinished(10000));
        // Picks up the ids printed between the last read and the kill; without them a loss of the
        // newest records would go unnoticed.
        seen += writer.readAllStandardOutput();
        const QStringList lines = QString::fromUtf8(seen).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) ASSERT_FALSE(line.startsWith(QLatin1String("fail"))) << line.toStdString();
        CollectCommitted(lines, committed);

        if (!QFile::exists(path)) continue;  // killed before the file was made
        ASSERT_EQ(IntegrityOf(path), QStringLiteral("ok"));
        const std::set<QString> present = IdsIn(path);
        // Checked in this direction only: a writer killed between the commit and the print leaves
        // a record whose id was never seen, and that is no loss.
        for (const QString& id : committed) ASSERT_TRUE(present.count(id)) << "lost " << id.toStdString();
    }
    // Guards against a run that proves nothing. The 13 later rounds wait for 0 to 39 lines each,
    // about 250 in total on average.
    EXPECT_GT(committed.size(), 50u);
    // And the file still takes and gives records.
    HistoryStore store(path);
    const HistoryRecord last = history_samples::Read(QStringLiteral("QK-LAST"), 1);
    ASSERT_TRUE(store.record(last).ok());
    EXPECT_EQ(store.find(last.id), last);
}

TEST(HistoryProcessTest, TwoProgramsRecordingAtOnceLoseNoRecord)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LUMARO.DB"));
    constexpr int kEach = 300;
    QProcess a, b;
    a.start(QStringLiteral(HISTORY_WRITER_PATH), {QStringLiteral("recorder"), path, QString::number(kEach), QStringLiteral("QA")});
    b.start(QStringLiteral(HISTORY_WRITER_PATH), {QStringLiteral("recorder"), path, QString::number(kEach), QStringLiteral("QB")});
    // Longer than the writer's own limit of 120 s plus a last flush of 10 s, so a slow writer can
    // still report how many it wrote.
    ASSERT_TRUE(a.waitForFinished(150000));
    ASSERT_TRUE(b.waitForFinished(150000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
    EXPECT_EQ(Lines(a), QStringList{QStringLiteral("written %1").arg(kEach)});
    EXPECT_EQ(Lines(b), QStringList{QStringLiteral("written %1").arg(kEach)});

    RawDb raw(path);
    EXPECT_EQ(raw.value(QStringLiteral("SELECT count(DISTINCT id) FROM records WHERE serial LIKE 'QA%'")).toInt(), kEach);
    EXPECT_EQ(raw.value(QStringLiteral("SELECT count(DISTINCT id) FROM records WHERE serial LIKE 'QB%'")).toInt(), kEach);
    // Counted without DISTINCT: together with the two counts above, 600 means that no record is
    // doubled and none is foreign.
    EXPECT_EQ(raw.value(QStringLiteral("SELECT count(*) FROM records")).toInt(), 2 * kEach);
    EXPECT_EQ(raw.value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

#if !defined(_WIN32)
TEST(HistoryProcessTest, AFullDiskFailsTheWriteAndKeepsWhatWasRecorded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LUMARO.DB"));
    std::set<QString> committed;
    {
        HistoryStore store(path);
        for (int i = 0; i < 50; ++i) {
            const HistoryRecord r = history_samples::Read(QStringLiteral("QF%1").arg(i), 1000 + i);
            ASSERT_TRUE(store.record(r).ok());
            committed.insert(r.id);
        }
    }
    {
        RawDb raw(path);
        // Moves the log's content into the database file and empties the log, so the size taken
        // next covers all 50 records.
        ASSERT_TRUE(raw.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
    }
    // No file may grow more than 64 KiB past the database's size.
    const qint64 limit = QFileInfo(path).size() + 65536;
    // The writer sets the limit on itself, so this process can still open and recover the file
    // afterwards. 100000 records are meant to be far more than fit.
    QProcess writer;
    writer.start(QStringLiteral(HISTORY_WRITER_PATH),
                 {QStringLiteral("store"), path, QStringLiteral("100000"), QStringLiteral("QG"), QString::number(limit)});
    ASSERT_TRUE(writer.waitForFinished(120000));
    const QStringList lines = Lines(writer);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
    // The writer ignores the signal for an oversized file, so the write fails with an error and it
    // exits by itself. 3 stands for a failed record; 2 would mean that the limit could not be set.
    EXPECT_EQ(writer.exitCode(), 3);
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("fail instrument history ") + path)) << lines.last().toStdString();
    CollectCommitted(lines, committed);

    EXPECT_EQ(IntegrityOf(path), QStringLiteral("ok"));
    const std::set<QString> present = IdsIn(path);
    for (const QString& id : committed) EXPECT_TRUE(present.count(id)) << "lost " << id.toStdString();
}
#endif

}  // namespace
