/*
 * Turns one ordered list of columns into the SQL that creates, upgrades, fills and reads the
 * records table on SQLite and PostgreSQL. Each column carries its name, its type, the schema
 * version that added it and two functions that move its value between a record and a QVariant.
 * Binding and reading go by position in that list. The order of use is ReadVersion(), then
 * UpgradeStatements() for the version found, carried out by Run() within a Transaction, and only
 * then inserts and queries. Failures are reported through a QString pointer, which may be null.
 */
#include "HistorySchema.h"

#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace HistorySchema {

namespace {

enum class Kind { Text, Integer, Blob };

using Getter = QVariant (*)(const HistoryRecord&);
using Setter = void (*)(HistoryRecord&, const QVariant&);

// One column of the records table. get yields the value to bind, a null QVariant standing for
// NULL, and set must undo it, taking NULL back to the field's "not known" or empty value.
struct Column {
    const char* name;
    Kind kind;
    int since;  // schema version that added it
    Getter get;
    Setter set;
};

// A number that is -1 when unknown is kept as NULL.
QVariant Known(int v) { return v < 0 ? QVariant() : QVariant(qlonglong(v)); }
// 0 stays 0 and NULL comes back as -1. Other negative numbers do not survive the round trip: -5 is
// written as NULL and read as -1.
int KnownOr(const QVariant& v) { return v.isNull() ? -1 : v.toInt(); }

// Here absence is held by the optional itself, so a negative number is stored as it is, unlike in
// Known().
QVariant Optional(const std::optional<int>& v) { return v ? QVariant(qlonglong(*v)) : QVariant(); }
std::optional<int> OptionalOf(const QVariant& v)
{
    if (v.isNull()) return std::nullopt;
    return v.toInt();
}

// An invalid time becomes NULL. For started that means "not known"; time_ms is NOT NULL, so the
// database refuses a record without a valid time.
QVariant Millis(const QDateTime& t) { return t.isValid() ? QVariant(t.toMSecsSinceEpoch()) : QVariant(); }
QDateTime TimeOf(const QVariant& v)
{
    if (v.isNull()) return {};
    // Without Qt::UTC the result would be in the bench's local time, while the record's times are
    // kept in UTC.
    return QDateTime::fromMSecsSinceEpoch(v.toLongLong(), Qt::UTC);
}

// Empty bytes are stored as NULL, which NewestPerDetector() relies on when it tests snapshot
// columns with IS NOT NULL.
QVariant Bytes(const QByteArray& b) { return b.isEmpty() ? QVariant() : QVariant(b); }

QVariant Json(const QJsonObject& o)
{
    if (o.isEmpty()) return {};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}
// NULL, and text that does not parse as a JSON object, both give an empty object.
QJsonObject JsonOf(const QVariant& v)
{
    if (v.isNull()) return {};
    return QJsonDocument::fromJson(v.toString().toUtf8()).object();
}

// Used for the certificate, which has a unique index in the bench's file. SQLite lets many rows
// hold NULL there, but a second empty string would be refused as a duplicate.
QVariant TextOrNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// These macros name the record's field once for both directions, so get and set cannot drift apart
// to different fields.
#define TEXT_COLUMN(col, field, version)                                                   \
    {                                                                                     \
        col, Kind::Text, version, [](const HistoryRecord& r) { return QVariant(r.field); }, \
            [](HistoryRecord& r, const QVariant& v) { r.field = v.toString(); }           \
    }
#define INT_COLUMN(col, field, version)                                                      \
    {                                                                                       \
        col, Kind::Integer, version, [](const HistoryRecord& r) { return Known(r.field); }, \
            [](HistoryRecord& r, const QVariant& v) { r.field = KnownOr(v); }               \
    }
#define BLOB_COLUMN(col, field, version)                                                   \
    {                                                                                     \
        col, Kind::Blob, version, [](const HistoryRecord& r) { return Bytes(r.field); },  \
            [](HistoryRecord& r, const QVariant& v) { r.field = v.toByteArray(); }        \
    }

// Every column of a record, in table order. id and time_ms come first and are
// never NULL.
const std::vector<Column>& Columns()
{
    // A new column needs the new schema version as its since, together with a raised kVersion;
    // otherwise existing databases do not get it while the insert and select already name it.
    static const std::vector<Column> columns = {
        TEXT_COLUMN("id", id, 1),
        {"time_ms", Kind::Integer, 1, [](const HistoryRecord& r) { return Millis(r.time); },
         [](HistoryRecord& r, const QVariant& v) { r.time = TimeOf(v); }},
        TEXT_COLUMN("host", host, 1),
        TEXT_COLUMN("login", login, 1),
        TEXT_COLUMN("tool_version", toolVersion, 1),
        TEXT_COLUMN("operation", operation, 1),
        {"result", Kind::Integer, 1, [](const HistoryRecord& r) { return QVariant(qlonglong(r.result)); },
         [](HistoryRecord& r, const QVariant& v) { r.result = v.toInt(); }},
        TEXT_COLUMN("result_text", resultText, 1),
        TEXT_COLUMN("serial", detector.serialNumber, 1),
        INT_COLUMN("model_code", detector.modelCode, 1),
        INT_COLUMN("firmware_version", detector.firmwareVersion, 1),
        INT_COLUMN("hardware_version", detector.hardwareVersion, 1),
        INT_COLUMN("sensor_code", detector.sensorCode, 1),
        {"simulated", Kind::Integer, 1, [](const HistoryRecord& r) { return QVariant(qlonglong(r.detector.simulated)); },
         [](HistoryRecord& r, const QVariant& v) { r.detector.simulated = v.toInt() != 0; }},
        BLOB_COLUMN("identity_before", before.identity, 1),
        BLOB_COLUMN("settings_before", before.settings, 1),
        BLOB_COLUMN("sensor_before", before.sensor, 1),
        BLOB_COLUMN("identity_after", after.identity, 1),
        BLOB_COLUMN("settings_after", after.settings, 1),
        BLOB_COLUMN("sensor_after", after.sensor, 1),
        TEXT_COLUMN("log_kind", logKind, 1),
        BLOB_COLUMN("log_image", logImage, 1),
        TEXT_COLUMN("csv_path", csvPath, 1),
        BLOB_COLUMN("firmware_header", firmwareHeader, 1),
        INT_COLUMN("firmware_crc", firmwareCrc, 1),
        INT_COLUMN("firmware_before", firmwareBefore, 1),
        INT_COLUMN("firmware_after", firmwareAfter, 1),
        {"span_gas_before", Kind::Integer, 1, [](const HistoryRecord& r) { return Optional(r.spanGasBefore); },
         [](HistoryRecord& r, const QVariant& v) { r.spanGasBefore = OptionalOf(v); }},
        {"span_gas_after", Kind::Integer, 1, [](const HistoryRecord& r) { return Optional(r.spanGasAfter); },
         [](HistoryRecord& r, const QVariant& v) { r.spanGasAfter = OptionalOf(v); }},
        {"started_ms", Kind::Integer, 2, [](const HistoryRecord& r) { return Millis(r.started); },
         [](HistoryRecord& r, const QVariant& v) { r.started = TimeOf(v); }},
        {"values_json", Kind::Text, 2, [](const HistoryRecord& r) { return Json(r.values); },
         [](HistoryRecord& r, const QVariant& v) { r.values = JsonOf(v); }},
        {"certificate", Kind::Text, 2, [](const HistoryRecord& r) { return TextOrNull(r.certificate); },
         [](HistoryRecord& r, const QVariant& v) { r.certificate = v.toString(); }},
    };
    return columns;
}

#undef TEXT_COLUMN
#undef INT_COLUMN
#undef BLOB_COLUMN

// PostgreSQL's INTEGER has 32 bits and ends at 2147483647, which in milliseconds is less than 25
// days after 1970, so times need BIGINT. SQLite's INTEGER holds 64 bits already.
QString TypeOf(Kind kind, Backend backend)
{
    switch (kind) {
    case Kind::Text: return QStringLiteral("TEXT");
    case Kind::Integer: return backend == Backend::Local ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT");
    case Kind::Blob: return backend == Backend::Local ? QStringLiteral("BLOB") : QStringLiteral("BYTEA");
    }
    return {};
}

// In the bench's file seq is the primary key, so id is made unique separately; on the server id is
// the key itself. Columns added by an upgrade get no constraint here, because SQLite cannot add a
// UNIQUE column, nor a NOT NULL one without a default.
QString Definition(const Column& c, Backend backend)
{
    QString d = QLatin1String(c.name) + QLatin1Char(' ') + TypeOf(c.kind, backend);
    if (qstrcmp(c.name, "id") == 0)
        d += backend == Backend::Local ? QStringLiteral(" NOT NULL UNIQUE") : QStringLiteral(" PRIMARY KEY");
    else if (qstrcmp(c.name, "time_ms") == 0)
        d += QStringLiteral(" NOT NULL");
    return d;
}

// The bench's file orders records of the same millisecond by their order of
// recording (seq); the server, which has no such order across benches, by id.
QString NewestFirst(Backend backend)
{
    return backend == Backend::Local ? QStringLiteral("time_ms DESC, seq DESC") : QStringLiteral("time_ms DESC, id DESC");
}

struct Index {
    int since;
    bool localOnly;
    const char* local;
    const char* server;  // nullptr: the same statement as local
};

// Certificates are unique in a bench's history; on the server two benches'
// numbers may meet, and a clash there must not stop a bench's records from
// being sent, so the server's index only finds them.
const std::vector<Index>& Indexes()
{
    static const std::vector<Index> indexes = {
        {1, false, "CREATE INDEX records_serial_time ON records (serial, time_ms)", nullptr},
        {1, false, "CREATE INDEX records_time ON records (time_ms)", nullptr},
        {2, false, "CREATE UNIQUE INDEX records_certificate ON records (certificate)",
         "CREATE INDEX records_certificate ON records (certificate)"},
        {2, true, "CREATE INDEX records_pending ON records (seq) WHERE pending = 1", nullptr},
    };
    return indexes;
}

// What the database's catalogue holds that bears on its version: whether
// the schema table and the records table are there, and (in a bench's
// file) whether anything at all is. Read in one statement, so that tables
// another bench or program commits meanwhile are seen all together or not
// at all; two reads could see the schema table missing and then the
// records table present, and take a history made a moment ago for a
// stranger's database.
struct Catalogue {
    bool schema = false;
    bool records = false;
    bool anything = false;
};

// Both queries return a type and a name, so one loop reads either. The server query asks only for
// the two tables of interest, so there anything means "one of these two", while for SQLite it
// covers the whole file.
std::optional<Catalogue> ReadCatalogue(QSqlDatabase& db, Backend backend, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool ok = q.exec(backend == Backend::Local
                               ? QStringLiteral("SELECT type, name FROM sqlite_master")
                               : QStringLiteral("SELECT 'table', table_name FROM information_schema.tables "
                                                "WHERE table_schema = current_schema() "
                                                "AND table_name IN ('history_schema', 'records')"));
    if (!ok) {
        if (error) *error = ErrorText(q.lastError());
        return std::nullopt;
    }
    Catalogue c;
    while (q.next()) {
        c.anything = true;
        // Indexes, views and triggers in a SQLite file make it non-empty, but must not be taken
        // for a table of the same name.
        if (q.value(0).toString() != QLatin1String("table")) continue;
        const QString name = q.value(1).toString();
        c.schema = c.schema || name == QLatin1String("history_schema");
        c.records = c.records || name == QLatin1String("records");
    }
    // next() returns false at the end and on an error alike. Without this test a broken read would
    // look like missing tables, and so like a new database.
    if (q.lastError().isValid()) {
        if (error) *error = ErrorText(q.lastError());
        return std::nullopt;
    }
    return c;
}

void SetError(QString* error, const QString& text)
{
    if (error) *error = text;
}

}  // namespace

// A constructor cannot return the failure, so its text is kept for begun() and commit() to hand
// out. The connection is held by reference and must outlive the transaction.
Transaction::Transaction(QSqlDatabase& db, const QString& begin) : m_db(db)
{
    QSqlQuery q(m_db);
    m_begun = q.exec(begin);
    if (!m_begun) m_error = ErrorText(q.lastError());
}

Transaction::~Transaction()
{
    // Covers an early return as well as a failed COMMIT, which leaves m_done false. Nothing is
    // sent when BEGIN itself failed.
    if (m_begun && !m_done) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK"));
    }
}

bool Transaction::begun(QString* error) const
{
    if (!m_begun) SetError(error, m_error);
    return m_begun;
}

bool Transaction::commit(QString* error)
{
    if (!m_begun) {
        SetError(error, m_error);
        return false;
    }
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("COMMIT"))) {
        SetError(error, ErrorText(q.lastError()));
        return false;  // rolled back by the destructor
    }
    m_done = true;
    return true;
}

// Statements before the failed one have taken effect, so a caller that needs all or nothing must
// hold a Transaction around the call.
bool Run(QSqlDatabase& db, const QStringList& statements, QString* error)
{
    for (const QString& statement : statements) {
        QSqlQuery q(db);
        if (!q.exec(statement)) {
            SetError(error, ErrorText(q.lastError()));
            return false;
        }
    }
    return true;
}

// The database's own message comes first, the driver's only when that is empty. simplified() folds
// line breaks and runs of spaces into single spaces.
QString ErrorText(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.driverText().trimmed();
    if (text.isEmpty()) text = QStringLiteral("unknown database error");
    return text.simplified();
}

bool IsConstraintError(const QSqlError& error, Backend backend)
{
    const QString code = error.nativeErrorCode();
    // SQLite's extended codes keep the basic code in the low byte: 2067, a unique violation, is 8
    // * 256 + 19, so the remainder is 19.
    if (backend == Backend::Local) return code == QLatin1String("19") || code.toInt() % 256 == 19;  // SQLITE_CONSTRAINT
    return code.startsWith(QLatin1String("23"));  // SQLSTATE class 23: integrity constraint violation
}

std::optional<int> ReadVersion(QSqlDatabase& db, Backend backend, QString* error)
{
    const std::optional<Catalogue> catalogue = ReadCatalogue(db, backend, error);
    if (!catalogue) return std::nullopt;
    // Without a schema table only an unused database counts as version 0. A bench's file must hold
    // nothing at all, whereas a server database may hold other tables, as long as none is called
    // "records", the name the upgrade would create.
    if (!catalogue->schema) {
        if (backend == Backend::Local && catalogue->anything) {
            SetError(error, QStringLiteral("the file holds other tables, not an instrument history"));
            return std::nullopt;
        }
        if (backend == Backend::Server && catalogue->records) {
            SetError(error, QStringLiteral("the database has a table \"records\" that is not an instrument history's"));
            return std::nullopt;
        }
        return 0;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT max(version) FROM history_schema")) || !q.next()) {
        SetError(error, ErrorText(q.lastError()));
        return std::nullopt;
    }
    bool ok = false;
    const int version = q.value(0).toInt(&ok);
    // max() over an empty table gives NULL, which is caught here as unconverted or as 0. It must
    // not be returned as 0, which means "no tables yet" and would lead to creating them again.
    if (!ok || version < 1) {
        SetError(error, QStringLiteral("the history's schema version is unreadable"));
        return std::nullopt;
    }
    return version;
}

QStringList UpgradeStatements(Backend backend, int from)
{
    QStringList statements;
    // A database already at this version, or at a newer one, is left as it is.
    if (from >= kVersion) return statements;
    // A new database gets the current layout at once, whatever each column's since. seq and
    // pending are written out by hand because they belong to the bench's file and not to a record,
    // so they are not in Columns().
    if (from == 0) {
        statements << QStringLiteral("CREATE TABLE history_schema (version INTEGER NOT NULL)");
        QStringList defs;
        if (backend == Backend::Local) defs << QStringLiteral("seq INTEGER PRIMARY KEY");
        for (const Column& c : Columns()) defs << Definition(c, backend);
        if (backend == Backend::Local) defs << QStringLiteral("pending INTEGER NOT NULL DEFAULT 1");
        statements << QStringLiteral("CREATE TABLE records (%1)").arg(defs.join(QStringLiteral(", ")));
        statements << QStringLiteral("INSERT INTO history_schema (version) VALUES (%1)").arg(kVersion);
    } else {
        // From version 1 this adds started_ms, values_json and certificate, which stay NULL in
        // older rows and read back as not known or empty.
        for (const Column& c : Columns())
            if (c.since > from)
                statements << QStringLiteral("ALTER TABLE records ADD COLUMN %1").arg(Definition(c, backend));
        // The default fills the existing rows as well, which marks older records as still to be
        // sent; SQLite also demands one for a NOT NULL column added to a table.
        if (backend == Backend::Local && from < 2)
            statements << QStringLiteral("ALTER TABLE records ADD COLUMN pending INTEGER NOT NULL DEFAULT 1");
        statements << QStringLiteral("UPDATE history_schema SET version = %1").arg(kVersion);
    }
    // Indexes come after the columns they name. From version 1 a bench's file gets the certificate
    // and pending indexes, the server only the certificate one; from 0 all those meant for the
    // backend are made.
    for (const Index& i : Indexes()) {
        if (i.since <= from || (i.localOnly && backend != Backend::Local)) continue;
        statements << QString::fromLatin1(backend == Backend::Server && i.server ? i.server : i.local);
    }
    return statements;
}

QString InsertStatement(Backend backend)
{
    QStringList names;
    QStringList marks;
    for (const Column& c : Columns()) {
        names << QLatin1String(c.name);
        marks << QStringLiteral("?");
    }
    QString statement = QStringLiteral("INSERT INTO records (%1) VALUES (%2)").arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    // Makes sending a record twice harmless, for instance when a bench repeats it. Only a clash of
    // id is passed over; other constraint errors still fail.
    if (backend == Backend::Server) statement += QStringLiteral(" ON CONFLICT (id) DO NOTHING");
    return statement;
}

void BindRecord(QSqlQuery& query, const HistoryRecord& record)
{
    // Values are bound by position, so the query must have been prepared from InsertStatement(),
    // which lists its placeholders in the same order.
    for (const Column& c : Columns()) query.addBindValue(c.get(record));
}

QString SelectRecords()
{
    QStringList names;
    for (const Column& c : Columns()) names << QLatin1String(c.name);
    return QStringLiteral("SELECT %1 FROM records").arg(names.join(QStringLiteral(", ")));
}

// The query must come from SelectRecords() and stand on a row, as values are taken by position and
// not by name.
HistoryRecord ReadRecord(const QSqlQuery& query)
{
    HistoryRecord r;
    int i = 0;
    for (const Column& c : Columns()) c.set(r, query.value(i++));
    return r;
}

namespace {

// Runs a prepared query (prepared: what prepare() returned) and reads its records.
std::vector<HistoryRecord> ReadAll(QSqlQuery& q, bool prepared, QString* error)
{
    std::vector<HistoryRecord> records;
    if (!prepared || !q.exec()) {
        SetError(error, ErrorText(q.lastError()));
        return records;
    }
    while (q.next()) records.push_back(ReadRecord(q));
    // Clears an older text in the caller's string, so that an empty result with an empty error
    // means "nothing found".
    SetError(error, QString());
    return records;
}

}  // namespace

// An empty serial lists all detectors, and a limit of 0 or less means no limit. The two conditions
// are repeated below so that the values are bound in the order of their placeholders.
std::vector<HistoryRecord> List(QSqlDatabase& db, Backend backend, const QString& serial, int limit, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString statement = SelectRecords();
    if (!serial.isEmpty()) statement += QStringLiteral(" WHERE serial = ?");
    statement += QStringLiteral(" ORDER BY ") + NewestFirst(backend);
    if (limit > 0) statement += QStringLiteral(" LIMIT ?");
    const bool prepared = q.prepare(statement);
    if (!serial.isEmpty()) q.addBindValue(serial);
    if (limit > 0) q.addBindValue(qlonglong(limit));
    return ReadAll(q, prepared, error);
}

std::optional<HistoryRecord> Find(QSqlDatabase& db, const QString& id, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool prepared = q.prepare(SelectRecords() + QStringLiteral(" WHERE id = ?"));
    q.addBindValue(id);
    std::vector<HistoryRecord> found = ReadAll(q, prepared, error);
    // Also reached when the query failed; the error text tells the two cases apart.
    if (found.empty()) return std::nullopt;
    return found.front();
}

// The filter applies before the ranking, so with requireSnapshot the result is the newest record
// that has a settings or sensor page, not the newest record if it has one. If a detector has a
// record with settings at time 100 and one without pages at 200, the first is returned; without
// requireSnapshot it is the second. An identity block alone does not count as a snapshot here, and
// records without a serial number are left out.
std::vector<HistoryRecord> NewestPerDetector(QSqlDatabase& db, Backend backend, bool requireSnapshot, QString* error)
{
    QString where = QStringLiteral("serial IS NOT NULL AND serial <> ''");
    if (requireSnapshot) {
        where += QStringLiteral(" AND (sensor_after IS NOT NULL OR sensor_before IS NOT NULL"
                                " OR settings_after IS NOT NULL OR settings_before IS NOT NULL)");
    }
    // The newest row of each detector is found on the narrow columns first;
    // only those rows are then read whole.
    const QString key = backend == Backend::Local ? QStringLiteral("seq") : QStringLiteral("id");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool prepared = q.prepare(SelectRecords() + QStringLiteral(
                                        " WHERE %1 IN (SELECT %1 FROM (SELECT %1, ROW_NUMBER() OVER (PARTITION BY serial "
                                        "ORDER BY %2) AS newest FROM records WHERE %3) ranked WHERE newest = 1) ORDER BY serial")
                                        .arg(key, NewestFirst(backend), where));
    return ReadAll(q, prepared, error);
}

}  // namespace HistorySchema
