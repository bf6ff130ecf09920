// history-bench: the instrument history on the local disk. What recording a
// Read Device (identity and both pages) costs, how much the file grows per
// such record, and how fast the questions of the history window and of
// `history --detector` are answered with 100,000 records of 5,000 detectors,
// and how long the command itself takes from its start to its last line.
//
//   history-bench [FOLDER]   (default: the system's temporary folder)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "ConnectionGuard.h"
#include "HistoryRecorder.h"
#include "HistorySamples.h"
#include "HistorySession.h"
#include "HistoryStore.h"
#include "OperationRecording.h"
#include "ServiceFunctions.h"
#include "SimDetector.h"
#include "USBtoUART.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

struct Figures {
    double mean = 0, p50 = 0, p95 = 0, max = 0;
};

Figures Summarise(std::vector<double> ms)
{
    Figures f;
    if (ms.empty()) return f;
    std::sort(ms.begin(), ms.end());
    for (double v : ms) f.mean += v;
    f.mean /= double(ms.size());
    f.p50 = ms[ms.size() / 2];
    f.p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    f.max = ms.back();
    return f;
}

void Print(const char* name, const Figures& f, const char* target)
{
    std::printf("%s mean_ms=%.3f p50_ms=%.3f p95_ms=%.3f max_ms=%.3f %s\n", name, f.mean, f.p50, f.p95, f.max, target);
}

QString Serial(int detector) { return QStringLiteral("QA%1").arg(detector, 5, 10, QLatin1Char('0')); }

// The file and its write-ahead log, once the log is folded into the file.
qint64 FileBytes(const QString& path)
{
    {
        const QString name = QStringLiteral("bench-size");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-size"));
    return QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
}

std::vector<double> TimeRecords(HistoryStore& store, int count, qint64 startMs)
{
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        const HistoryRecord r = history_samples::Read(Serial(i % 5000), startMs + i);
        const auto t = Clock::now();
        if (!store.record(r).ok()) {
            std::fprintf(stderr, "record failed: %s\n", qPrintable(store.warning().first()));
            return {};
        }
        ms.push_back(MsSince(t));
    }
    return ms;
}

// A Read Device over the operation path against the simulated detector (in
// this process, unpaced): what the recording adds to the operation, the
// operation with the session's recorder on the disk against the same without
// one, run by turns; and what the observer itself takes (the record made
// from the draft and queued).
void BenchOperationRecording(const QString& database)
{
    SimOptions options;
    options.pacing = false;
    SimDetector sim(options, SimTransport::InProcess);
    UseOnlyBridgePort(sim.slavePath());
    TComSGD link;
    const auto readDevice = [&link] {
        const auto t = Clock::now();
        PageImage pages{};
        RunDeviceOperation(link, Operations::ReadDevice, [&](TComSGD& l) { return ReadDevicePages(l, {}, pages); });
        return MsSince(t);
    };
    struct TimingObserver : OperationObserver {
        HistoryOperationObserver inner{false};
        std::vector<double> ms;
        void Connected(const DeviceOperation&, TComSGD&) override {}
        void Closed(const DeviceOperation& op, LinkResult r, OperationDraft& draft) override
        {
            const auto t = Clock::now();
            inner.Closed(op, r, draft);
            ms.push_back(MsSince(t));
        }
    };
    OperationRecording::Start({database, {}, 1000, false, std::chrono::milliseconds(2000)}, true);
    TimingObserver timing;
    std::vector<double> without, with;
    readDevice();  // the first connection finds the port
    for (int i = 0; i < 200; ++i) {
        SetSessionObserver(nullptr);
        without.push_back(readDevice());
        SetSessionObserver(&timing);
        with.push_back(readDevice());
    }
    SetSessionObserver(nullptr);
    const QStringList warnings = OperationRecording::Stop(std::chrono::seconds(60));
    const Figures a = Summarise(without), b = Summarise(with);
    Print("read_device_without_recording", a, "");
    Print("read_device_recorded", b, "");
    std::printf("recording_adds_to_read_device mean_ms=%.3f p50_ms=%.3f target_ms<=5\n", b.mean - a.mean, b.p50 - a.p50);
    Print("recording_observer_closed", Summarise(timing.ms), "target_ms<=5");
    for (const QString& w : warnings) std::fprintf(stderr, "history: %s\n", qPrintable(w));
    HistoryStore store(database);
    std::printf("read_device_records_written n=%zu\n", store.list({}, 0).size());
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QTemporaryDir dir(base + QStringLiteral("/history-bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    std::printf("history_folder %s\n", qPrintable(dir.path()));

    // Recording into a new file: each record one transaction, on the disk.
    const QString small = dir.filePath(QStringLiteral("small.db"));
    {
        HistoryStore store(small);
        if (!store.open()) return 1;
        Print("record_read_new_file", Summarise(TimeRecords(store, 500, 1'600'000'000'000)), "target_ms<=5");
    }

    BenchOperationRecording(dir.filePath(QStringLiteral("operations.db")));

    // What an operation itself waits for when a recorder writes for it.
    {
        HistoryRecorder recorder({small, {}, 1000, false, std::chrono::milliseconds(2000)});
        std::vector<double> ms;
        for (int i = 0; i < 500; ++i) {
            HistoryRecord r = history_samples::Read(Serial(i), 1'650'000'000'000 + i);
            const auto t = Clock::now();
            recorder.submit(std::move(r));
            ms.push_back(MsSince(t));
        }
        recorder.flush(std::chrono::seconds(60));
        Print("recorder_submit", Summarise(ms), "target_ms<=5");
    }

    // Growth per recorded read, past the fixed size of an empty file.
    {
        const QString path = dir.filePath(QStringLiteral("growth.db"));
        HistoryStore store(path);
        std::vector<HistoryRecord> records;
        for (int i = 0; i < 3000; ++i) records.push_back(history_samples::Read(Serial(i % 5000), 1'600'000'000'000 + i));
        store.recordAll({records.begin(), records.begin() + 1000});
        store.close();
        const qint64 at1000 = FileBytes(path);
        store.recordAll({records.begin() + 1000, records.end()});
        store.close();
        const qint64 at3000 = FileBytes(path);
        std::printf("growth_per_read bytes=%.0f target_bytes<=2048\n", double(at3000 - at1000) / 2000.0);
    }

    // 100,000 records of 5,000 detectors, spread over two years.
    const QString large = dir.filePath(QStringLiteral("large.db"));
    {
        HistoryStore store(large);
        QRandomGenerator random(14);
        const auto t = Clock::now();
        for (int batch = 0; batch < 20; ++batch) {
            std::vector<HistoryRecord> records;
            for (int i = 0; i < 5000; ++i) {
                const qint64 when = 1'640'000'000'000 + qint64(random.bounded(63'072'000)) * 1000;
                records.push_back(history_samples::Read(Serial(int(random.bounded(5000))), when));
            }
            if (!store.recordAll(records).ok()) {
                std::fprintf(stderr, "fill failed: %s\n", qPrintable(store.warning().first()));
                return 1;
            }
        }
        std::printf("fill_100000_records s=%.2f file_mb=%.1f\n", MsSince(t) / 1000.0, double(FileBytes(large)) / 1e6);
    }
    {
        QRandomGenerator random(15);
        std::vector<double> openAndList, list, find;
        std::vector<QString> ids;
        for (int i = 0; i < 200; ++i) {
            const QString serial = Serial(int(random.bounded(5000)));
            // As `history --detector` runs: a fresh open, then the question.
            const auto t = Clock::now();
            HistoryStore store(large);
            const auto records = store.list(serial, 0);
            openAndList.push_back(MsSince(t));
            const auto t2 = Clock::now();
            store.list(serial, 0);
            list.push_back(MsSince(t2));
            if (!records.empty()) ids.push_back(records.front().id);
        }
        HistoryStore store(large);
        for (const QString& id : ids) {
            const auto t = Clock::now();
            store.find(id);
            find.push_back(MsSince(t));
        }
        Print("open_and_list_one_detector_of_100000", Summarise(openAndList), "target_ms<=100");
        Print("list_one_detector_of_100000", Summarise(list), "target_ms<=100");
        Print("find_by_id_of_100000", Summarise(find), "");
        const auto t = Clock::now();
        const auto newest = store.newestPerDetector(true);
        std::printf("newest_per_detector_of_100000 ms=%.1f detectors=%zu\n", MsSince(t), newest.size());
        Print("record_read_100000_file", Summarise(TimeRecords(store, 300, 1'800'000'000'000)), "target_ms<=5");
    }
#ifdef LUMARO_CLI_PATH
    // `lumaro-cli history --detector SERIAL` as a user runs it: a working
    // folder whose LUMARO.INI names the large file, the whole process timed.
    {
        const QString work = dir.filePath(QStringLiteral("cli"));
        QDir().mkpath(work);
        QFile ini(work + QStringLiteral("/LUMARO.INI"));
        if (!ini.open(QIODevice::WriteOnly)) return 1;
        ini.write("[HISTORY]\r\nDatabase=" + QFile::encodeName(large) + "\r\n");
        ini.close();
        QRandomGenerator random(16);
        std::vector<double> ms;
        int lines = 0;
        for (int i = 0; i < 50; ++i) {
            QProcess cli;
            cli.setWorkingDirectory(work);
            const auto t = Clock::now();
            cli.start(QStringLiteral(LUMARO_CLI_PATH),
                      {QStringLiteral("history"), QStringLiteral("--detector"), Serial(int(random.bounded(5000)))});
            if (!cli.waitForFinished(30000) || cli.exitCode() != 0) {
                std::fprintf(stderr, "lumaro-cli history failed: %s\n", cli.readAllStandardError().constData());
                return 1;
            }
            ms.push_back(MsSince(t));
            lines += int(cli.readAllStandardOutput().count('\n'));
        }
        Print("cli_history_detector_of_100000", Summarise(ms), "target_ms<=100");
        std::printf("cli_history_detector_records_per_run mean=%.1f\n", double(lines) / 50.0);
    }
#endif
    return 0;
}
