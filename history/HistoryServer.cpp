/*
 * Moves records from the bench's store to PostgreSQL and prepares the tables they land in.
 * SyncHistory() drives the work: it checks the server string, opens the store, connects, then
 * reads, sends and marks one batch after another until nothing is pending. connect() takes the
 * string through ParseServerString() and DriverOptions() before it opens Qt's driver, and sets
 * m_connected only after prepareSchema() has settled the schema version. Sending comes before
 * marking, so a break between the two leads to a repeated record and not to a lost one.
 */
#include "HistoryServer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "HistorySchema.h"
#include "HistoryStore.h"

using HistorySchema::Backend;

namespace {

// Serialises schema changes of benches that connect at the same moment.
constexpr qint64 kSchemaLock = 0x4C554D41;  // "LUMA"

// Bounds on waiting for a server that is gone, unless the string names its
// own: a connection attempt ends after 10 s, and a connection whose server
// stops answering midway is given up within about half a minute instead of
// the system's hours, so that a sync (and the end of the program waiting
// for it) is never held for long.
const std::pair<const char*, const char*> kWaitDefaults[] = {
    {"connect_timeout", "10"},  {"keepalives_idle", "10"},      {"keepalives_interval", "5"},
    {"keepalives_count", "3"},  {"tcp_user_timeout", "20000"},
};

void SetError(QString* error, const QString& text)
{
    if (error) *error = text;
}

bool IsSpace(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f') || c == QLatin1Char('\v'); }

// Inverse of the quoted branch in ParseServerString(). Backslashes must be doubled before quotes
// are escaped: o'k becomes 'o\'k', while the other order would double the new backslash too and
// the quote would end the value early.
QString Quoted(const QString& value)
{
    QString q = value;
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    q.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The string handed to the driver: the pairs as given, quoted, and the
// bounds on waiting that the string does not name.
QString DriverOptions(const std::vector<std::pair<QString, QString>>& pairs)
{
    QStringList parts;
    QStringList keys;
    for (const auto& [key, value] : pairs) {
        parts << key + QLatin1Char('=') + Quoted(value);
        keys << key;
    }
    // A default is added only for a keyword the string leaves out, so connect_timeout=3 stays 3
    // and the other four are still appended. The keepalive values add up to 25 s: 10 s idle, then
    // 3 probes 5 s apart.
    for (const auto& [key, value] : kWaitDefaults)
        if (!keys.contains(QLatin1String(key))) parts << QLatin1String(key) + QLatin1Char('=') + QLatin1String(value);
    return parts.join(QLatin1Char(' '));
}

}  // namespace

// Walks the string once with index i, one keyword=value pair per round, and checks the pairs only
// when the whole string has been read. host = 'a b' port=5432 gives (host, a b) and (port, 5432).
// Repeated keywords stay as separate pairs in their order.
std::optional<std::vector<std::pair<QString, QString>>> ParseServerString(const QString& text, QString* error)
{
    const auto refuse = [&](const QString& why) {
        SetError(error, QStringLiteral("[HISTORY] Server= is not used: ") + why);
        return std::nullopt;
    };
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
        trimmed.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        return refuse(QStringLiteral("write the server as keyword=value pairs (host=... port=... dbname=... user=...), not as a URI"));

    std::vector<std::pair<QString, QString>> pairs;
    int i = 0;
    const int n = int(text.size());
    while (true) {
        while (i < n && IsSpace(text[i])) ++i;
        if (i >= n) break;
        QString key;
        while (i < n && text[i] != QLatin1Char('=') && !IsSpace(text[i])) key += text[i++];
        while (i < n && IsSpace(text[i])) ++i;
        // Blanks around "=" are allowed, but a second word is not: "host db" stops here because
        // "d" stands where "=" is needed.
        if (i >= n || text[i] != QLatin1Char('=')) return refuse(QStringLiteral("\"=\" missing after \"%1\"").arg(key));
        ++i;
        if (key.isEmpty()) return refuse(QStringLiteral("a value without a keyword"));
        while (i < n && IsSpace(text[i])) ++i;
        // Blanks after "=" are already skipped, so "user= dbname=fleet" gives user the value
        // "dbname=fleet". An empty value has to be written as ''.
        QString value;
        if (i < n && text[i] == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            while (i < n) {
                // A backslash takes the next character literally, which is how a quote gets into a
                // quoted value. As the very last character it has nothing to escape and is kept as
                // itself.
                if (text[i] == QLatin1Char('\\') && i + 1 < n) {
                    value += text[i + 1];
                    i += 2;
                } else if (text[i] == QLatin1Char('\'')) {
                    ++i;
                    closed = true;
                    break;
                } else {
                    value += text[i++];
                }
            }
            if (!closed) return refuse(QStringLiteral("a quoted value of \"%1\" is not closed").arg(key));
        } else {
            while (i < n && !IsSpace(text[i])) {
                if (text[i] == QLatin1Char('\\') && i + 1 < n) ++i;
                value += text[i++];
            }
        }
        pairs.emplace_back(key, value);
    }
    if (pairs.empty()) return refuse(QStringLiteral("it is empty"));
    // The checks run on parsed pairs, not on the raw text, so blanks or quotes around a password
    // cannot hide it, and the word "password" inside another value is no reason to refuse.
    for (const auto& [key, value] : pairs) {
        if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            return refuse(QStringLiteral("it holds a password, and LUMARO.INI never keeps one. Remove password=... and give it "
                                         "the way PostgreSQL's own clients take it: a service file (service=...), the "
                                         "password file (.pgpass, or passfile=...) or the PGPASSWORD variable"));
        // Keywords inside dbname would reach this loop as one value, and the password check above
        // would not see them.
        if (key.compare(QLatin1String("dbname"), Qt::CaseInsensitive) == 0 &&
            (value.contains(QLatin1Char('=')) || value.contains(QLatin1String("://"))))
            return refuse(QStringLiteral("dbname holds a connection string of its own; write its parts as keywords"));
        // Qt separates connect options with ";", so one inside a keyword or value would not arrive
        // as written.
        if (key.contains(QLatin1Char(';')) || value.contains(QLatin1Char(';')))
            return refuse(QStringLiteral("\";\" cannot be passed to the server's driver (in \"%1\")").arg(key));
    }
    return pairs;
}

HistoryServer::HistoryServer(QString connectionString)
    : HistoryReader(Backend::Server, QStringLiteral("history-server-")),
      m_connectionString(std::move(connectionString))
{
}

HistoryServer::~HistoryServer() { disconnect(); }

void HistoryServer::disconnect()
{
    dropConnection();
    m_connected = false;
}

// Returns at once on an open connection, so send() can call it each time. A failure after parsing
// goes through disconnect(), and the next call starts afresh.
bool HistoryServer::connect(QString* error)
{
    if (m_connected) return true;
    const auto pairs = ParseServerString(m_connectionString, error);
    if (!pairs) return false;
    QString reason;
    bool ok = false;
    {
        // The handle db lives only in this block: Qt expects no QSqlDatabase copy to be in use
        // when a named connection is removed, and disconnect() below may drop it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName());
        if (!db.isValid()) {
            reason = QStringLiteral("the PostgreSQL driver of Qt (QPSQL) is not installed");
        } else {
            db.setConnectOptions(DriverOptions(*pairs));
            ok = db.open();
            if (!ok) reason = HistorySchema::ErrorText(db.lastError());
        }
    }
    if (ok) ok = prepareSchema(&reason);
    if (!ok) {
        disconnect();
        SetError(error, QStringLiteral("fleet history server: ") + reason);
        return false;
    }
    m_connected = true;
    return true;
}

// Reads the version twice: first without a lock, so that a server already up to date costs no
// transaction, then again under the lock. When two benches meet an outdated server, the second
// waits and then upgrades from what the first committed, not from the version it saw before
// waiting.
bool HistoryServer::prepareSchema(QString* error)
{
    QSqlDatabase db = database();
    std::optional<int> version = HistorySchema::ReadVersion(db, Backend::Server, error);
    if (version && *version == HistorySchema::kVersion) return true;
    if (!version) return false;

    HistorySchema::Transaction t(db, QStringLiteral("BEGIN"));
    if (!t.begun(error)) return false;
    QSqlQuery lock(db);
    // PostgreSQL holds this lock until the transaction ends, by commit or rollback, so no exit
    // below has to release it.
    const bool prepared = lock.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
    lock.addBindValue(kSchemaLock);
    if (!prepared || !lock.exec()) {
        SetError(error, HistorySchema::ErrorText(lock.lastError()));
        return false;
    }
    version = HistorySchema::ReadVersion(db, Backend::Server, error);
    if (!version) return false;
    if (*version > HistorySchema::kVersion) {
        SetError(error, QStringLiteral("the server holds the history of a newer version of the tool (schema %1; this version "
                                       "knows up to %2); nothing is sent to it")
                            .arg(*version)
                            .arg(HistorySchema::kVersion));
        return false;
    }
    // The commit is reached only when the upgrade statements ran without error.
    return HistorySchema::Run(db, HistorySchema::UpgradeStatements(Backend::Server, *version), error) && t.commit(error);
}

// Any failing record ends the call before the commit, so a batch is taken whole or not at all. The
// caller's count is 0 from the start and gets its value only after the commit.
bool HistoryServer::send(const std::vector<HistoryRecord>& records, int* inserted, QString* error)
{
    if (inserted) *inserted = 0;
    if (!connect(error)) return false;
    QSqlDatabase db = database();
    HistorySchema::Transaction t(db, QStringLiteral("BEGIN"));
    if (!t.begun(error)) return false;
    QSqlQuery insert(db);
    if (!insert.prepare(HistorySchema::InsertStatement(Backend::Server))) {
        SetError(error, HistorySchema::ErrorText(insert.lastError()));
        return false;
    }
    int added = 0;
    for (const HistoryRecord& r : records) {
        HistorySchema::BindRecord(insert, r);
        if (!insert.exec()) {
            SetError(error, HistorySchema::ErrorText(insert.lastError()));
            return false;
        }
        // A record the server already has affects no row and adds 0: three records with one known
        // give 2.
        added += insert.numRowsAffected() > 0 ? 1 : 0;
    }
    if (!t.commit(error)) return false;
    if (inserted) *inserted = added;
    return true;
}

HistorySyncReport SyncHistory(HistoryStore& store, const QString& serverString, const HistorySyncOptions& options)
{
    HistorySyncReport report;
    // Common exit of the sync: an empty text means success. The pending count is taken afresh, and
    // a failure of that count goes to a separate string so that it cannot replace the real reason;
    // pending then stays -1.
    const auto finish = [&](const QString& error) {
        report.ok = error.isEmpty();
        report.error = error;
        QString ignored;
        if (const auto left = store.pendingCount(&ignored)) report.pending = *left;
        return report;
    };
    QString error;
    // connect() parses the string again, but checking here reports a bad string even when no
    // record is waiting.
    if (!ParseServerString(serverString, &error)) return finish(error);
    if (!store.open(&error)) return finish(error);
    // markSent() refuses a read-only store, so its records would reach the server and still stay
    // pending.
    if (store.isReadOnly()) return finish(store.readOnlyReason());
    const auto waiting = store.pendingCount(&error);
    if (!waiting) return finish(error);
    // With nothing to send, no connection is attempted, and the sync succeeds even if the server
    // is down.
    if (*waiting == 0) return finish({});

    HistoryServer server(serverString);
    if (!server.connect(&error)) return finish(error);
    const int batchSize = options.batchSize > 0 ? options.batchSize : 200;
    while (true) {
        // pending() returns an empty batch on failure too, so the error must be tested before the
        // batch. With 450 records and a size of 200 the rounds bring 200, 200, 50 and then none.
        const std::vector<HistoryRecord> batch = store.pending(batchSize, &error);
        if (!error.isEmpty()) return finish(error);
        if (batch.empty()) break;
        int inserted = 0;
        if (!server.send(batch, &inserted, &error)) return finish(QStringLiteral("fleet history server: ") + error);
        QStringList ids;
        for (const HistoryRecord& r : batch) ids << r.id;
        // If marking fails, the server has the batch already. The next sync sends it again, and
        // send() then counts those records as not new.
        if (!store.markSent(ids, &error)) return finish(error);
        report.sent += int(batch.size());
        report.inserted += inserted;
        // The callback sees the totals so far; ok and pending are filled in only by finish(), so
        // here they are still false and -1.
        if (options.afterBatch) options.afterBatch(report);
    }
    return finish({});
}
