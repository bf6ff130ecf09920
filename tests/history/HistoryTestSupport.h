#pragma once
// A second, plain connection to a history file, as another program would
// hold it, and the file's bytes, for the history's tests.
#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QUuid>
#include <QVariant>

namespace history_test {

class RawDb {
public:
    explicit RawDb(const QString& path, const QString& driver = QStringLiteral("QSQLITE"),
                   const QString& options = {})
        : m_name(QStringLiteral("raw-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_name);
        if (driver == QLatin1String("QSQLITE")) db.setDatabaseName(path);
        db.setConnectOptions(options);
        m_open = db.open();
        m_error = db.lastError().text();
    }
    ~RawDb()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool open() const { return m_open; }
    const QString& error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    // Runs a statement; false with the reason in error().
    bool exec(const QString& statement)
    {
        QSqlQuery q(db());
        if (q.exec(statement)) return true;
        m_error = q.lastError().text();
        return false;
    }
    // The first column of the first row, or an invalid value.
    QVariant value(const QString& statement)
    {
        QSqlQuery q(db());
        if (!q.exec(statement) || !q.next()) {
            m_error = q.lastError().text();
            return {};
        }
        return q.value(0);
    }

private:
    QString m_name;
    bool m_open = false;
    QString m_error;
};

inline QByteArray FileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

}  // namespace history_test
