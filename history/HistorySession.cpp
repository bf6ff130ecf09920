/*
 * Holds the one recorder of the run behind a mutex, which Start() and Stop() swap out under the
 * lock but finish outside it, so that Submit() and the other calls do not wait for the old
 * recorder's last writes.
 */
#include "HistorySession.h"

#include <mutex>

#include "Settings.h"

namespace {
std::mutex g_mutex;
std::unique_ptr<HistoryRecorder> g_recorder;
}  // namespace

namespace HistorySession {

HistoryRecorder::Options OptionsFromSettings()
{
    HistoryRecorder::Options options;
    options.databasePath = HistoryDatabasePath();
    options.server = HistoryServerSetting();
    return options;
}

void Start(HistoryRecorder::Options options)
{
    // Built before the lock is taken: if construction throws, the running recorder stays in place.
    auto recorder = std::make_unique<HistoryRecorder>(std::move(options));
    std::unique_ptr<HistoryRecorder> old;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        old = std::move(g_recorder);
        g_recorder = std::move(recorder);
    }
    // The old recorder writes what it holds as it ends, outside the lock.
}

void Stop(std::chrono::milliseconds timeout)
{
    std::unique_ptr<HistoryRecorder> recorder;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        recorder = std::move(g_recorder);
    }
    if (recorder) {
        recorder->flush(timeout);
    }
}

// The pointer is good only until the next Start() or Stop(), which end the recorder it refers to.
HistoryRecorder* Recorder()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_recorder.get();
}

void Submit(HistoryRecord record)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_recorder) {
        g_recorder->submit(std::move(record));
    }
}

QStringList TakeWarnings()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_recorder ? g_recorder->takeWarnings() : QStringList();
}

}  // namespace HistorySession
