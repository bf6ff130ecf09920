/*
 * Keeps records in a local SQLite file and remembers which of them still have to go to the server.
 * Each public operation first calls open(), which does nothing on an open store and otherwise runs
 * openSchema() to connect, check the version and create or upgrade the tables. Writing goes
 * through recordAll() and writeAll(), whose failures are also noted in the shared HistoryWarnOnce.
 * pending() and markSent() are the two ends of a sync: rows are read while their pending flag is 1
 * and leave the queue when it becomes 0.
 */
#include "HistoryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "HistorySchema.h"

using HistorySchema::Backend;

// An empty m_first means that nothing has failed yet, so an empty text is replaced by a general
// one; stored as it is, the failure would go unnoticed.
bool HistoryWarnOnce::note(const QString& text)
{
    std::lock_guard lock(m_mutex);
    if (!m_first.isEmpty()) return false;
    m_first = text.isEmpty() ? QStringLiteral("the instrument history failed") : text;
    return true;
}

bool HistoryWarnOnce::failed() const
{
    std::lock_guard lock(m_mutex);
    return !m_first.isEmpty();
}

QString HistoryWarnOnce::first() const
{
    std::lock_guard lock(m_mutex);
    return m_first;
}

bool HistoryWarnOnce::told() const
{
    std::lock_guard lock(m_mutex);
    return m_told;
}

// Test and marking happen under one lock, so of two threads asking at once only one gets the text.
QString HistoryWarnOnce::takeUntold()
{
    std::lock_guard lock(m_mutex);
    if (m_first.isEmpty() || m_told) return {};
    m_told = true;
    return m_first;
}

HistoryStore::HistoryStore(QString path) : HistoryStore(std::move(path), Options{}) {}

HistoryStore::HistoryStore(QString path, Options options)
    : HistoryReader(Backend::Local, QStringLiteral("history-")),
      m_path(std::move(path)),
      m_options(std::move(options))
{
    // From here on the pointer is set, and fail(), writeAll() and warning() use it without a test.
    if (!m_options.warning) m_options.warning = std::make_shared<HistoryWarnOnce>();
}

HistoryStore::~HistoryStore() { close(); }

void HistoryStore::close()
{
    dropConnection();
    m_open = false;
    m_readOnly = false;
    m_readOnlyReason.clear();
}

QString HistoryStore::describe(const QString& reason) const
{
    return QStringLiteral("instrument history %1: %2").arg(m_path, reason);
}

// Takes the bare reason and adds the path. Texts from open() and m_readOnlyReason already name the
// file, so writeAll() notes those itself; through here the path would appear twice.
HistoryOutcome HistoryStore::fail(HistoryWrite status, const QString& reason)
{
    HistoryOutcome outcome{status, describe(reason)};
    m_options.warning->note(outcome.error);
    return outcome;
}

// Begins with close(), which also clears the read-only state, so a caller must set m_readOnly
// after this call. A failure leaves the clean-up to open().
bool HistoryStore::openConnection(bool readOnly, QString* error)
{
    close();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName());
    if (!db.isValid()) {
        if (error) *error = QStringLiteral("the SQLite driver of Qt (QSQLITE) is not installed");
        return false;
    }
    db.setDatabaseName(m_path);
    // The options form one list separated by ";", for example
    // QSQLITE_BUSY_TIMEOUT=1000;QSQLITE_OPEN_READONLY.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_options.busyTimeoutMs);
    if (readOnly) options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open()) {
        if (error) *error = HistorySchema::ErrorText(db.lastError());
        return false;
    }
    return true;
}

bool HistoryStore::open(QString* error)
{
    if (m_open) return true;
    QString reason;
    if (!openSchema(&reason)) {
        close();
        if (error) *error = describe(reason);
        return false;
    }
    m_open = true;
    return true;
}

// Leaves m_open to open(), which sets it on success and closes the connection on failure. A newer
// file also counts as success, but with m_readOnly set.
bool HistoryStore::openSchema(QString* reason)
{
    const QFileInfo file(m_path);
    if (file.exists() && !file.isFile()) {
        *reason = QStringLiteral("not a regular file");
        return false;
    }
    // SQLite creates a missing file but not a missing folder, so this case gets a reason of its
    // own before the driver is tried.
    if (!file.exists() && !file.absoluteDir().exists()) {
        *reason = QStringLiteral("its folder does not exist");
        return false;
    }
    if (!openConnection(false, reason)) return false;

    std::optional<int> version;
    {
        // The handle ends with this block, before the read-only reopening below closes the
        // connection it belongs to.
        QSqlDatabase db = database();
        version = HistorySchema::ReadVersion(db, Backend::Local, reason);
    }
    if (!version) return false;

    if (*version > HistorySchema::kVersion) {
        if (!openConnection(true, reason)) return false;
        m_readOnly = true;
        m_readOnlyReason = describe(QStringLiteral("made by a newer version of the tool (schema %1; this version knows up to %2), "
                                                   "so it is opened read-only and nothing is recorded in it")
                                        .arg(*version)
                                        .arg(HistorySchema::kVersion));
        return true;
    }

    QSqlDatabase db = database();
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));  // kept in the file; stays as it was where WAL is not possible
    // SQLite keeps this setting per connection and not in the file, so it is made on each writable
    // open, before the early return for a current schema. FULL makes a commit wait until the data
    // is synced to disk.
    if (!pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"))) {
        *reason = HistorySchema::ErrorText(pragma.lastError());
        return false;
    }
    if (*version == HistorySchema::kVersion) return true;

    // Another program may be creating or upgrading the file at the same
    // moment: the version is read again under the write lock.
    HistorySchema::Transaction t(db, QStringLiteral("BEGIN IMMEDIATE"));
    if (!t.begun(reason)) return false;
    version = HistorySchema::ReadVersion(db, Backend::Local, reason);
    if (!version) return false;
    // Treated as a failure here because the connection is writable; the next open() meets the
    // newer version at its first reading and takes the read-only path.
    if (*version > HistorySchema::kVersion) {
        *reason = QStringLiteral("upgraded by a newer version of the tool meanwhile");
        return false;
    }
    return HistorySchema::Run(db, HistorySchema::UpgradeStatements(Backend::Local, *version), reason) && t.commit(reason);
}

HistoryOutcome HistoryStore::record(const HistoryRecord& record) { return recordAll({record}); }

HistoryOutcome HistoryStore::recordAll(const std::vector<HistoryRecord>& records)
{
    // The transaction and query handles live inside writeAll() and are gone when it returns, so
    // close() can drop the connection. A rejected record says nothing against the connection,
    // which then stays open.
    HistoryOutcome outcome = writeAll(records);
    // A connection that failed on the database is opened afresh next time
    // (the lock may be gone, the disk may have room again).
    if (outcome.status == HistoryWrite::Unavailable && !m_readOnly) close();
    return outcome;
}

HistoryOutcome HistoryStore::writeAll(const std::vector<HistoryRecord>& records)
{
    QString reason;
    if (!open(&reason)) {
        HistoryOutcome outcome{HistoryWrite::Unavailable, reason};
        m_options.warning->note(reason);
        return outcome;
    }
    if (m_readOnly) {
        HistoryOutcome outcome{HistoryWrite::Unavailable, m_readOnlyReason};
        m_options.warning->note(m_readOnlyReason);
        return outcome;
    }
    QSqlDatabase db = database();
    // IMMEDIATE asks for the write lock at the start, so the wait for another program, 1000 ms by
    // default, happens here and not halfway through the inserts.
    HistorySchema::Transaction t(db, QStringLiteral("BEGIN IMMEDIATE"));
    if (!t.begun(&reason)) return fail(HistoryWrite::Unavailable, reason);
    QSqlQuery insert(db);
    if (!insert.prepare(HistorySchema::InsertStatement(Backend::Local)))
        return fail(HistoryWrite::Unavailable, HistorySchema::ErrorText(insert.lastError()));
    for (const HistoryRecord& r : records) {
        HistorySchema::BindRecord(insert, r);
        if (!insert.exec()) {
            const QSqlError e = insert.lastError();
            // One refused record ends the whole call before the commit: if the second of three
            // breaks a constraint, none of the three is written.
            return fail(HistorySchema::IsConstraintError(e, Backend::Local) ? HistoryWrite::Rejected : HistoryWrite::Unavailable,
                        HistorySchema::ErrorText(e));
        }
    }
    if (!t.commit(&reason)) return fail(HistoryWrite::Unavailable, reason);
    return {HistoryWrite::Written, {}};
}

// Also works on a read-only store. SQLite reads a negative limit as no limit. Like pendingCount()
// and markSent(), it reports failures only through error and notes no warning.
std::vector<HistoryRecord> HistoryStore::pending(int limit, QString* error)
{
    std::vector<HistoryRecord> records;
    if (!open(error)) return records;
    QSqlDatabase db = database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool prepared = q.prepare(HistorySchema::SelectRecords() + QStringLiteral(" WHERE pending = 1 ORDER BY seq LIMIT ?"));
    q.addBindValue(qlonglong(limit));
    if (!prepared || !q.exec()) {
        if (error) *error = describe(HistorySchema::ErrorText(q.lastError()));
        return records;
    }
    while (q.next()) records.push_back(HistorySchema::ReadRecord(q));
    // An empty result can mean failure or nothing pending. Clearing the text lets SyncHistory()
    // tell them apart, even if the string held an older message.
    if (error) error->clear();
    return records;
}

std::optional<int> HistoryStore::pendingCount(QString* error)
{
    if (!open(error)) return std::nullopt;
    QSqlDatabase db = database();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM records WHERE pending = 1")) || !q.next()) {
        if (error) *error = describe(HistorySchema::ErrorText(q.lastError()));
        return std::nullopt;
    }
    return q.value(0).toInt();
}

// Marks all the ids or none. An id that is not in the file changes no row and is not an error.
bool HistoryStore::markSent(const QStringList& ids, QString* error)
{
    if (!open(error)) return false;
    if (m_readOnly) {
        if (error) *error = m_readOnlyReason;
        return false;
    }
    QString reason;
    const auto failWith = [&](const QString& text) {
        if (error) *error = describe(text);
        return false;
    };
    QSqlDatabase db = database();
    HistorySchema::Transaction t(db, QStringLiteral("BEGIN IMMEDIATE"));
    if (!t.begun(&reason)) return failWith(reason);
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("UPDATE records SET pending = 0 WHERE id = ?")))
        return failWith(HistorySchema::ErrorText(q.lastError()));
    for (const QString& id : ids) {
        // Qt starts positional binding again after exec(), so each id fills the single placeholder
        // of the prepared statement.
        q.addBindValue(id);
        if (!q.exec()) return failWith(HistorySchema::ErrorText(q.lastError()));
    }
    if (!t.commit(&reason)) return failWith(reason);
    return true;
}
