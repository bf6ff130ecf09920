#pragma once
// The history's tables, as the bench's SQLite file and the shared PostgreSQL
// server both keep them, and the statements both run: one column table from
// which the tables, their upgrades, the insert and the read of a record are
// made, so that the two backends and the two directions cannot disagree.
//
// Version 1 held the records with their identity, snapshots, log, firmware
// and span gas values. Version 2 adds the start time, the named values, the
// certificate number and, in the bench's file, the mark of records not yet
// sent to the server (set for every record, older ones included).
#include <optional>
#include <vector>

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "HistoryRecord.h"

class QSqlQuery;

namespace HistorySchema {

constexpr int kVersion = 2;

enum class Backend {
    Local,   // SQLite: the bench's own record, with the pending mark
    Server,  // PostgreSQL: the fleet's records, fed from the benches
};

// The schema version the database holds: 0 for a database without any
// table (a new file, an empty server database); nullopt with a reason when
// it cannot be read or the tables are not a history's.
std::optional<int> ReadVersion(QSqlDatabase& db, Backend backend, QString* error);

// The statements that bring a database from version `from` (0: empty) to
// kVersion, in order, ending with the new version number.
QStringList UpgradeStatements(Backend backend, int from);

// Inserts one record; on the server a record already there is left as it is.
QString InsertStatement(Backend backend);
void BindRecord(QSqlQuery& query, const HistoryRecord& record);

// "SELECT <every record column> FROM records", and the record of a row of it.
QString SelectRecords();
HistoryRecord ReadRecord(const QSqlQuery& query);

// The questions of HistoryReader, on either backend.
std::vector<HistoryRecord> List(QSqlDatabase& db, Backend backend, const QString& serial, int limit, QString* error);
std::optional<HistoryRecord> Find(QSqlDatabase& db, const QString& id, QString* error);
std::vector<HistoryRecord> NewestPerDetector(QSqlDatabase& db, Backend backend, bool requireSnapshot, QString* error);

// A transaction that is rolled back unless committed. begin is the
// statement that opens it ("BEGIN IMMEDIATE" takes SQLite's write lock at
// once, so that a busy file is waited for before anything is read).
class Transaction {
public:
    Transaction(QSqlDatabase& db, const QString& begin);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // True when the transaction was opened; error says why not.
    bool begun(QString* error) const;
    bool commit(QString* error);

private:
    QSqlDatabase& m_db;
    bool m_begun = false;
    bool m_done = false;
    QString m_error;
};

// Runs the statements in order; false with the failed one's reason.
bool Run(QSqlDatabase& db, const QStringList& statements, QString* error);

// The driver's text for a failed statement or connection, on one line.
QString ErrorText(const class QSqlError& error);
// True when the statement failed on a constraint of the record itself (a
// certificate number already used), not on the database.
bool IsConstraintError(const class QSqlError& error, Backend backend);

}  // namespace HistorySchema
