#pragma once
// Records operations without holding up whoever calls: submit() only queues
// the record, and a thread of the recorder's own writes it to the bench's
// store, one transaction each, in the order submitted. When the store cannot
// be written (locked, damaged, disk full) the record stays queued and is
// tried again after a pause, on the next submit() or on flush(), so a
// passing lock loses nothing; the first failure is kept for the caller to
// show once. A record the store refuses outright (a certificate number used
// before) is dropped and said.
//
// With a fleet server, a second thread sends what is pending after each
// record written and on requestSync(), so that a slow or absent server never
// delays the bench's own record.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <QString>
#include <QStringList>

#include "HistoryRecord.h"
#include "HistoryServer.h"
#include "HistoryStore.h"

class HistoryRecorder {
public:
    struct Options {
        QString databasePath;
        QString server;  // libpq connection string; empty: the history stays on this bench
        int busyTimeoutMs = 1000;
        bool syncAfterRecord = true;
        // Pause before a record the store could not take is tried again.
        std::chrono::milliseconds retryInterval{2000};
    };

    explicit HistoryRecorder(Options options);
    // Writes what is still queued (stopping at the first failure), ends a
    // running sync and stops both threads.
    ~HistoryRecorder();
    HistoryRecorder(const HistoryRecorder&) = delete;
    HistoryRecorder& operator=(const HistoryRecorder&) = delete;

    // Queues the record; never waits for the database.
    void submit(HistoryRecord record);
    // Waits until every record submitted so far is written (true), or until a
    // write attempt made after this call failed or the time is up (false).
    bool flush(std::chrono::milliseconds timeout);
    // Records waiting to be written.
    int queued() const;

    // Asks the sync thread to send what is pending (nothing without a server).
    void requestSync();
    // Waits until a sync requested before this call has ended; its report
    // (not ok with "timed out" when the time ran out, or without a server).
    HistorySyncReport waitForSync(std::chrono::milliseconds timeout);
    HistorySyncReport lastSync() const;

    // Failures of the bench's store and of the server, each kept once.
    HistoryWarnOnce& storeWarning() { return *m_storeWarning; }
    HistoryWarnOnce& serverWarning() { return m_serverWarning; }
    // The failures not told yet, marking them told: the lines a caller shows
    // once per session.
    QStringList takeWarnings();

private:
    void writeLoop();
    void syncLoop();

    const Options m_options;
    std::shared_ptr<HistoryWarnOnce> m_storeWarning = std::make_shared<HistoryWarnOnce>();
    HistoryWarnOnce m_serverWarning;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;   // the writer: work, retry, stop
    std::condition_variable m_done;   // flush(): progress of the writer
    std::deque<HistoryRecord> m_queue;
    std::uint64_t m_submitted = 0;
    std::uint64_t m_finished = 0;     // written or dropped
    std::uint64_t m_failures = 0;     // write attempts that failed
    std::uint64_t m_dropped = 0;      // records the store refused
    bool m_retryNow = false;
    bool m_stop = false;

    std::condition_variable m_syncWake;
    std::condition_variable m_syncDone;
    std::uint64_t m_syncRequested = 0;
    std::uint64_t m_syncCompleted = 0;
    HistorySyncReport m_lastSync;

    std::thread m_writer;
    std::thread m_syncer;
};
