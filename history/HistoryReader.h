#pragma once
// The questions both the bench's file (HistoryStore) and the fleet server
// (HistoryServer) answer, the same way on either, so that a listing or a due
// list can run against the one or the other.
#include <optional>
#include <vector>

#include <QSqlDatabase>
#include <QString>

#include "HistoryRecord.h"
#include "HistorySchema.h"

class HistoryReader {
public:
    virtual ~HistoryReader() = default;

    // Each sets error, when given, to the reason when the history cannot be
    // read (and clears it otherwise).
    // The records of one detector (every record for an empty serial), newest
    // first; at most limit records (0: no limit).
    std::vector<HistoryRecord> list(const QString& serial, int limit, QString* error = nullptr);
    std::optional<HistoryRecord> find(const QString& id, QString* error = nullptr);
    // The newest record of every detector (records without a serial number
    // left out), by serial number; with requireSnapshot, the newest that
    // holds a snapshot.
    std::vector<HistoryRecord> newestPerDetector(bool requireSnapshot, QString* error = nullptr);

protected:
    // prefix: the start of the name of the connection, unique to this object.
    HistoryReader(HistorySchema::Backend backend, const QString& prefix);
    // Opens or connects when needed; false with the reason.
    virtual bool ready(QString* error) = 0;
    QSqlDatabase database() const;
    const QString& connectionName() const { return m_connection; }
    // Closes the connection, when there is one, and forgets it.
    void dropConnection();

private:
    HistorySchema::Backend m_backend;
    QString m_connection;
};
