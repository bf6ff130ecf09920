#pragma once
// A real PostgreSQL server for the fleet history's tests, made fresh in a
// temporary folder: its own cluster, reached only through a Unix socket in
// that folder, with password logins. Run as the calling user, or as the
// "postgres" system user when the tests run as root (the server refuses to
// run as root). It holds the database "fleet" and two bench roles that may
// create and fill tables there, as a shop's administrator would set it up.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#if !defined(_WIN32)
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "HistoryTestSupport.h"

#ifndef PG_BIN_DIR
#define PG_BIN_DIR "/usr/lib/postgresql/15/bin"
#endif

namespace history_test {

class PgServer {
public:
    static constexpr const char* kAdmin = "lumaro_admin";
    static constexpr const char* kAdminPassword = "admin-secret";

    // Makes and starts the cluster; ok() and error() tell how it went.
    PgServer()
    {
        m_ok = setUp();
    }
    ~PgServer()
    {
        if (m_started) stop();
    }

    bool ok() const { return m_ok; }
    const QString& error() const { return m_error; }
    QString socketDir() const { return m_pgDir; }

    // A connection string of the kind a bench's LUMARO.INI holds.
    QString serverString(const QString& user, const QString& db = QStringLiteral("fleet")) const
    {
        return QStringLiteral("host=%1 port=5432 dbname=%2 user=%3").arg(m_pgDir, db, user);
    }
    // The administrator's connection for the tests' own checks (the tests
    // may hold a password; LUMARO.INI never does).
    QString adminOptions(const QString& db = QStringLiteral("fleet")) const
    {
        return serverString(QString::fromLatin1(kAdmin), db) + QStringLiteral(" password=") + QString::fromLatin1(kAdminPassword);
    }

    // An outage: the server stops at once, as on a crash or a pulled cable.
    bool stop()
    {
        const bool stopped = pgCtl({QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
        if (stopped) m_started = false;
        return stopped;
    }
    bool start()
    {
        m_started = pgCtl({QStringLiteral("-l"), m_pgDir + QStringLiteral("/server.log"), QStringLiteral("-o"),
                           QStringLiteral("-c listen_addresses='' -c unix_socket_directories='%1' -c fsync=off "
                                          "-c max_connections=30 -c shared_buffers=16MB")
                               .arg(m_pgDir),
                           QStringLiteral("start")});
        return m_started;
    }

    // Runs statements as the administrator in a database.
    bool admin(const QStringList& statements, const QString& db = QStringLiteral("fleet"))
    {
        RawDb raw(QString(), QStringLiteral("QPSQL"), adminOptions(db));
        if (!raw.open()) return fail(QStringLiteral("admin connection: ") + raw.error());
        for (const QString& s : statements)
            if (!raw.exec(s)) return fail(s + QStringLiteral(": ") + raw.error());
        return true;
    }
    QVariant adminValue(const QString& statement)
    {
        RawDb raw(QString(), QStringLiteral("QPSQL"), adminOptions());
        return raw.value(statement);
    }

private:
    bool fail(const QString& text)
    {
        m_error = text;
        return false;
    }

    bool asRoot() const
    {
#if defined(_WIN32)
        return false;
#else
        return geteuid() == 0;
#endif
    }

    // Runs a server program as the server's user; false with its output.
    bool run(const QString& program, const QStringList& arguments)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        const QString path = QStringLiteral(PG_BIN_DIR "/") + program;
        if (asRoot())
            p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), path} + arguments);
        else
            p.start(path, arguments);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return fail(program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll()));
        return true;
    }

    bool pgCtl(const QStringList& arguments)
    {
        return run(QStringLiteral("pg_ctl"), QStringList{QStringLiteral("-D"), m_pgDir + QStringLiteral("/data"), QStringLiteral("-w")} + arguments);
    }

    bool setUp()
    {
        if (!m_base.isValid()) return fail(QStringLiteral("no temporary folder"));
        m_pgDir = m_base.path() + QStringLiteral("/pg");
        if (!QDir().mkpath(m_pgDir)) return fail(QStringLiteral("cannot make ") + m_pgDir);
#if !defined(_WIN32)
        if (asRoot()) {
            const passwd* pg = getpwnam("postgres");
            if (!pg) return fail(QStringLiteral("there is no \"postgres\" system user to run the server as"));
            // The server's user may pass through the temporary folder and owns its own.
            if (chmod(QFile::encodeName(m_base.path()).constData(), 0711) != 0 ||
                chown(QFile::encodeName(m_pgDir).constData(), pg->pw_uid, pg->pw_gid) != 0)
                return fail(QStringLiteral("cannot hand ") + m_pgDir + QStringLiteral(" to the postgres user"));
        }
#endif
        const QString pwfile = m_pgDir + QStringLiteral("/admin.pw");
        {
            QFile f(pwfile);
            if (!f.open(QIODevice::WriteOnly)) return fail(QStringLiteral("cannot write ") + pwfile);
            f.write(QByteArray(kAdminPassword) + "\n");
        }
#if !defined(_WIN32)
        chmod(QFile::encodeName(pwfile).constData(), 0644);
#endif
        if (!run(QStringLiteral("initdb"), {QStringLiteral("-D"), m_pgDir + QStringLiteral("/data"), QStringLiteral("-U"),
                                            QString::fromLatin1(kAdmin), QStringLiteral("--pwfile=") + pwfile,
                                            QStringLiteral("--auth=scram-sha-256"), QStringLiteral("--no-sync"),
                                            QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C")}))
            return false;
        QFile::remove(pwfile);
        if (!start()) return false;
        return admin({QStringLiteral("CREATE ROLE bench1 LOGIN PASSWORD 'bench1-secret'"),
                      QStringLiteral("CREATE ROLE bench2 LOGIN PASSWORD 'bench2-secret'")},
                     QStringLiteral("postgres")) &&
               createDatabase(QStringLiteral("fleet"));
    }

public:
    // Another empty database the benches may create and fill tables in.
    bool createDatabase(const QString& db)
    {
        return admin({QStringLiteral("CREATE DATABASE ") + db}, QStringLiteral("postgres")) &&
               admin({QStringLiteral("GRANT CREATE, USAGE ON SCHEMA public TO bench1, bench2"),
                      QStringLiteral("ALTER DEFAULT PRIVILEGES FOR ROLE bench1, bench2 IN SCHEMA public "
                                     "GRANT SELECT, INSERT ON TABLES TO bench1, bench2")},
                     db);
    }

private:

    QTemporaryDir m_base;
    QString m_pgDir;
    QString m_error;
    bool m_ok = false;
    bool m_started = false;
};

}  // namespace history_test
