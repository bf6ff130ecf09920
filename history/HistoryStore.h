#pragma once
// The bench's own instrument history: an SQLite file (LUMARO.DB beside the
// settings file, or [HISTORY] Database=), created on first use.
//
// The file is kept in write-ahead-log mode with a busy time-out, so that
// several programs on this computer (the window, lumaro-cli) record into it
// at once without losing a record, and every record is one transaction,
// written to disk before record() returns: a kill or a power cut leaves every
// record that was reported written. A file that cannot be opened or written
// (locked past the time-out, damaged, on a full disk, in a missing folder) is
// never changed or replaced: record() reports it and returns; records already
// in it stay as they are. A file of a newer schema version is opened for
// reading only and says so.
//
// A store belongs to the thread that first uses it: it opens its own
// connection there. HistoryRecorder runs one on a thread of its own.
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "HistoryReader.h"
#include "HistoryRecord.h"

// The first failure of a session and whether the user was told of it, so
// that a broken history is said once, not after every operation. Safe to use
// from several threads.
class HistoryWarnOnce {
public:
    // Keeps text when it is the session's first failure; true then.
    bool note(const QString& text);
    bool failed() const;
    QString first() const;
    bool told() const;
    // The first failure's text when it has not been told yet (marking it
    // told); empty otherwise.
    QString takeUntold();

private:
    mutable std::mutex m_mutex;
    QString m_first;
    bool m_told = false;
};

enum class HistoryWrite {
    Written,
    Unavailable,  // the database could not be opened or written; nothing changed
    Rejected,     // the record itself was refused (a certificate number already used)
};

struct HistoryOutcome {
    HistoryWrite status = HistoryWrite::Unavailable;
    QString error;  // why, naming the file; empty when written
    bool ok() const { return status == HistoryWrite::Written; }
};

class HistoryStore : public HistoryReader {
public:
    struct Options {
        // How long a write waits for another program's transaction.
        int busyTimeoutMs = 1000;
        // Where failures are noted; a fresh state when null.
        std::shared_ptr<HistoryWarnOnce> warning;
    };

    explicit HistoryStore(QString path);
    HistoryStore(QString path, Options options);
    ~HistoryStore() override;
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    const QString& path() const { return m_path; }

    // Opens the file, creating it with its tables when absent and upgrading
    // an older schema in place; true when records can be read. Tried again
    // on every call while it fails.
    bool open(QString* error = nullptr);
    void close();
    // A newer version's file: readable, never written.
    bool isReadOnly() const { return m_readOnly; }
    // Why the file is read-only; empty when it is not.
    const QString& readOnlyReason() const { return m_readOnlyReason; }

    // Writes one record in a transaction of its own.
    HistoryOutcome record(const HistoryRecord& record);
    // Writes the records in one transaction, all or none (imports).
    HistoryOutcome recordAll(const std::vector<HistoryRecord>& records);

    // Records not yet on the fleet server, oldest first; their count; marking
    // records as sent.
    std::vector<HistoryRecord> pending(int limit, QString* error = nullptr);
    std::optional<int> pendingCount(QString* error = nullptr);
    bool markSent(const QStringList& ids, QString* error = nullptr);

    HistoryWarnOnce& warning() { return *m_options.warning; }

protected:
    bool ready(QString* error) override { return open(error); }

private:
    bool openConnection(bool readOnly, QString* error);
    bool openSchema(QString* reason);
    HistoryOutcome writeAll(const std::vector<HistoryRecord>& records);
    HistoryOutcome fail(HistoryWrite status, const QString& reason);
    QString describe(const QString& reason) const;

    QString m_path;
    Options m_options;
    bool m_open = false;
    bool m_readOnly = false;
    QString m_readOnlyReason;
};
