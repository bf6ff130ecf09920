// A program that records into a history file, for the tests that need
// another process: killed at random moments, two of them at once, or on a
// disk that fills up.
//
//   history-test-writer store DB COUNT PREFIX [FILE_LIMIT_BYTES]
//       records one at a time and prints "ok ID" once each is committed;
//       on a failure prints "fail REASON" and exits 3. COUNT 0: until killed.
//   history-test-writer recorder DB COUNT PREFIX
//       submits COUNT records to a recorder and waits until all are written;
//       prints "written N" and exits 0 when all are, 3 otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QDateTime>
#include <QString>

#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#endif

#include "HistoryRecorder.h"
#include "HistorySamples.h"
#include "HistoryStore.h"

namespace {

void Say(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Writes beyond limit bytes of any file fail as on a full disk.
bool LimitFileSize(long long limit)
{
#if defined(_WIN32)
    (void)limit;
    return false;
#else
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit r{rlim_t(limit), rlim_t(limit)};
    return setrlimit(RLIMIT_FSIZE, &r) == 0;
#endif
}

HistoryRecord Next(const QString& prefix, int n)
{
    return history_samples::Read(QStringLiteral("%1%2").arg(prefix).arg(n % 50, 4, 10, QLatin1Char('0')),
                                 QDateTime::currentMSecsSinceEpoch());
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: history-test-writer store|recorder DB COUNT PREFIX [FILE_LIMIT]\n");
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    const QString prefix = QString::fromLocal8Bit(argv[4]);
    if (argc > 5 && !LimitFileSize(std::atoll(argv[5]))) return 2;

    if (mode == QLatin1String("store")) {
        HistoryStore store(path, {5000, nullptr});
        for (int n = 0; count == 0 || n < count; ++n) {
            const HistoryRecord r = Next(prefix, n);
            const HistoryOutcome outcome = store.record(r);
            if (!outcome.ok()) {
                Say(QStringLiteral("fail ") + outcome.error);
                return 3;
            }
            Say(QStringLiteral("ok ") + r.id);
        }
        return 0;
    }

    HistoryRecorder recorder({path, {}, 1000, false, std::chrono::milliseconds(50)});
    for (int n = 0; n < count; ++n) recorder.submit(Next(prefix, n));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool written = false;
    while (!written && std::chrono::steady_clock::now() < deadline) written = recorder.flush(std::chrono::seconds(10));
    Say(QStringLiteral("written %1").arg(count - recorder.queued()));
    return written ? 0 : 3;
}
