/*
 * Hands records from the calling threads to a writer thread, and sync requests to a second thread
 * that exists only when a server is set. One mutex guards the queue, counters and flags the
 * threads share. Waiting goes by counts: flush() and waitForSync() take the submitted or requested
 * count as their target and sleep until the finished or completed count reaches it. Both loops
 * release the mutex while they work on the database or server, so a slow one does not block
 * submit().
 */
#include "HistoryRecorder.h"

using Clock = std::chrono::steady_clock;

HistoryRecorder::HistoryRecorder(Options options) : m_options(std::move(options))
{
    // Started in the body, when every member the loop uses has been initialised.
    m_writer = std::thread([this] { writeLoop(); });
    if (!m_options.server.isEmpty()) m_syncer = std::thread([this] { syncLoop(); });
}

HistoryRecorder::~HistoryRecorder()
{
    {
        // Set under the mutex, so that a loop between testing m_stop and falling asleep cannot
        // miss the wake-up.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_syncWake.notify_all();
    if (m_writer.joinable()) m_writer.join();
    if (m_syncer.joinable()) m_syncer.join();
}

void HistoryRecorder::submit(HistoryRecord record)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(record));
        ++m_submitted;
        m_retryNow = true;
    }
    m_wake.notify_one();
}

bool HistoryRecorder::flush(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_submitted;
    const std::uint64_t failuresBefore = m_failures;
    const std::uint64_t droppedBefore = m_dropped;
    m_retryNow = true;
    m_wake.notify_one();
    // With 5 submitted and 3 finished the target is 5; records submitted during the wait are not
    // waited for.
    m_done.wait_until(lock, deadline, [&] { return m_finished >= target || m_failures > failuresBefore; });
    return m_finished >= target && m_dropped == droppedBefore;
}

int HistoryRecorder::queued() const
{
    std::lock_guard lock(m_mutex);
    return int(m_queue.size());
}

void HistoryRecorder::requestSync()
{
    if (m_options.server.isEmpty()) return;
    {
        std::lock_guard lock(m_mutex);
        ++m_syncRequested;
    }
    m_syncWake.notify_one();
}

HistorySyncReport HistoryRecorder::waitForSync(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    if (m_options.server.isEmpty()) return {false, 0, 0, -1, QStringLiteral("no fleet history server is set")};
    const std::uint64_t target = m_syncRequested;
    if (!m_syncDone.wait_for(lock, timeout, [&] { return m_syncCompleted >= target; }))
        return {false, 0, 0, -1, QStringLiteral("fleet history server: the sync timed out")};
    return m_lastSync;
}

HistorySyncReport HistoryRecorder::lastSync() const
{
    std::lock_guard lock(m_mutex);
    return m_lastSync;
}

QStringList HistoryRecorder::takeWarnings()
{
    QStringList lines;
    const QString store = m_storeWarning->takeUntold();
    if (!store.isEmpty()) lines << QStringLiteral("Not recorded in the %1; the operations are not affected.").arg(store);
    const QString server = m_serverWarning.takeUntold();
    if (!server.isEmpty()) lines << QStringLiteral("%1; the records stay on this bench and are sent later.").arg(server);
    return lines;
}

void HistoryRecorder::writeLoop()
{
    HistoryStore store(m_options.databasePath, {m_options.busyTimeoutMs, m_storeWarning});
    std::unique_lock lock(m_mutex);
    bool failing = false;
    auto nextTry = Clock::now();
    while (true) {
        if (m_queue.empty()) {
            // Looked at only once the queue is empty, so that stopping still writes what was
            // submitted.
            if (m_stop) break;
            m_retryNow = false;
            m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
            continue;
        }
        // After a failure, wait for the pause to end or for a reason to try
        // sooner (a new record, a flush, the end).
        if (failing && !m_stop && !m_retryNow) {
            m_wake.wait_until(lock, nextTry, [&] { return m_stop || m_retryNow; });
            if (!m_stop && !m_retryNow && Clock::now() < nextTry) continue;
        }
        m_retryNow = false;
        // Copied and left at the front until the store has answered: a failed record keeps its
        // place in the order, and queued() still counts it.
        const HistoryRecord record = m_queue.front();
        lock.unlock();
        const HistoryOutcome outcome = store.record(record);
        lock.lock();
        if (outcome.status == HistoryWrite::Unavailable) {
            failing = true;
            ++m_failures;
            nextTry = Clock::now() + m_options.retryInterval;
            m_done.notify_all();
            if (m_stop) break;  // ending: what is left cannot be written now
            continue;
        }
        failing = false;
        m_queue.pop_front();
        ++m_finished;
        // A refused record counts as finished too, or flush() would wait for it until its time is
        // up.
        if (outcome.status == HistoryWrite::Rejected) ++m_dropped;
        m_done.notify_all();
        if (outcome.ok() && m_options.syncAfterRecord && !m_options.server.isEmpty()) {
            ++m_syncRequested;
            m_syncWake.notify_one();
        }
    }
}

void HistoryRecorder::syncLoop()
{
    HistoryStore store(m_options.databasePath, {m_options.busyTimeoutMs, nullptr});
    std::unique_lock lock(m_mutex);
    while (true) {
        m_syncWake.wait(lock, [&] { return m_stop || m_syncRequested > m_syncCompleted; });
        if (m_stop) break;
        // Taken before the sync runs, as later requests may concern records it does not see. If 3
        // is being served and requests 4 and 5 arrive, completed becomes 3 and one more round
        // serves both.
        const std::uint64_t serving = m_syncRequested;
        lock.unlock();
        const HistorySyncReport report = SyncHistory(store, m_options.server);
        lock.lock();
        m_lastSync = report;
        m_syncCompleted = serving;
        if (!report.ok) m_serverWarning.note(report.error);
        m_syncDone.notify_all();
    }
    m_syncDone.notify_all();
}
