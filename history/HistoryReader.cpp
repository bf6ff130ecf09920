/*
 * Answers the history queries over a named Qt database connection. Each query first calls ready(),
 * which the derived class implements to open the connection, and then hands the work to
 * HistorySchema.
 */
#include "HistoryReader.h"

#include <QUuid>

// Qt registers connections by name across the whole process, so the random UUID keeps two readers
// with the same prefix from sharing one.
HistoryReader::HistoryReader(HistorySchema::Backend backend, const QString& prefix)
    : m_backend(backend), m_connection(prefix + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

void HistoryReader::dropConnection()
{
    if (!QSqlDatabase::contains(m_connection)) return;
    {
        // The handle must go out of scope before removeDatabase, since Qt warns of a connection
        // still in use otherwise.
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

// Passing false stops Qt from opening the connection here; opening is left to ready().
QSqlDatabase HistoryReader::database() const { return QSqlDatabase::database(m_connection, false); }

std::vector<HistoryRecord> HistoryReader::list(const QString& serial, int limit, QString* error)
{
    if (!ready(error)) return {};
    QSqlDatabase db = database();
    return HistorySchema::List(db, m_backend, serial, limit, error);
}

std::optional<HistoryRecord> HistoryReader::find(const QString& id, QString* error)
{
    if (!ready(error)) return std::nullopt;
    QSqlDatabase db = database();
    return HistorySchema::Find(db, id, error);
}

std::vector<HistoryRecord> HistoryReader::newestPerDetector(bool requireSnapshot, QString* error)
{
    if (!ready(error)) return {};
    QSqlDatabase db = database();
    return HistorySchema::NewestPerDetector(db, m_backend, requireSnapshot, error);
}
