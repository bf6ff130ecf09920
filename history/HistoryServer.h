#pragma once
// The shared fleet history on a PostgreSQL server ([HISTORY] Server=), fed
// from the benches' own SQLite files: every record is sent once the server
// is reachable and sent again after an outage, and the server keeps one row
// per record id whatever arrives twice.
//
// The server is named by a libpq connection string of keyword=value pairs
// (host=db.shop.example port=5432 dbname=fleet user=bench1). It never holds
// a password: libpq finds it the way its other clients do, in a service file
// (service=...), the password file (~/.pgpass, %APPDATA%\postgresql\pgpass.conf
// or passfile=...) or PGPASSWORD.
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QString>

#include "HistoryReader.h"
#include "HistoryRecord.h"

class HistoryStore;

// The keyword=value pairs of a connection string in order, or nullopt with
// the reason why it is refused: not keyword=value pairs (a URI), a
// password in it, or a character the driver cannot pass on.
std::optional<std::vector<std::pair<QString, QString>>> ParseServerString(const QString& text, QString* error);

class HistoryServer : public HistoryReader {
public:
    explicit HistoryServer(QString connectionString);
    ~HistoryServer() override;
    HistoryServer(const HistoryServer&) = delete;
    HistoryServer& operator=(const HistoryServer&) = delete;

    // Connects and brings the server's tables to this version (creating
    // them in an empty database); false with the reason. A server of a
    // newer schema version is refused.
    bool connect(QString* error);
    void disconnect();

    // Sends the records in one transaction; those the server already has are
    // left as they are. inserted: how many were new.
    bool send(const std::vector<HistoryRecord>& records, int* inserted, QString* error);

protected:
    bool ready(QString* error) override { return connect(error); }

private:
    bool prepareSchema(QString* error);

    QString m_connectionString;
    bool m_connected = false;
};

struct HistorySyncReport {
    bool ok = false;
    int sent = 0;          // records the server took during this sync (new or already there)
    int inserted = 0;      // of them, records the server did not have yet
    int pending = -1;      // records still waiting afterwards; -1 when unknown
    QString error;         // why the sync stopped; empty when ok
};

struct HistorySyncOptions {
    int batchSize = 200;
    // Called after each batch the server took and the bench marked as sent.
    std::function<void(const HistorySyncReport& soFar)> afterBatch;
};

// Sends the store's pending records to the server in batches, oldest first.
// A batch counts as sent once the server committed it and the store marked
// it; what a failure interrupts stays pending and goes with the next sync.
HistorySyncReport SyncHistory(HistoryStore& store, const QString& serverString, const HistorySyncOptions& options = {});
