#pragma once
// Runs the built lumaro-cli as a process and collects what it printed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

struct CliResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline void EnsureApp()
{
    static int argc = 1;
    static char name[] = "cli_process_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// Waits for a started process and collects what it wrote.
inline CliResult FinishCliProcess(QProcess& p, int timeoutMs)
{
    CliResult r;
    if (!p.waitForFinished(timeoutMs)) {
        ADD_FAILURE() << "lumaro-cli did not finish in time";
        p.kill();
        p.waitForFinished();
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// workingDir empty: this process's working folder.
inline CliResult RunCliProcess(const QStringList& args, int timeoutMs = 30000, const QString& workingDir = {})
{
    EnsureApp();
    QProcess p;
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.start(QStringLiteral(LUMARO_CLI_PATH), args);
    if (!p.waitForStarted()) {
        ADD_FAILURE() << "lumaro-cli did not start";
        return {};
    }
    return FinishCliProcess(p, timeoutMs);
}

// A lumaro-cli process that the test watches while it runs: what it printed
// so far, and a wait for a condition (on that output, or on a simulated
// detector's counters) that pumps the process's pipes meanwhile.
class RunningCli {
public:
    explicit RunningCli(const QStringList& args, const QString& workingDir = {})
    {
        EnsureApp();
        if (!workingDir.isEmpty())
            m_process.setWorkingDirectory(workingDir);
        m_process.start(QStringLiteral(LUMARO_CLI_PATH), args);
        if (!m_process.waitForStarted())
            ADD_FAILURE() << "lumaro-cli did not start";
        m_process.closeWriteChannel();  // no terminal to ask on
    }

    const QByteArray& out() const { return m_out; }
    const QByteArray& err() const { return m_err; }
    qint64 pid() const { return m_process.processId(); }

    // True once done() holds; false when the process ended or the time ran
    // out first.
    template <typename Done>
    bool WaitUntil(Done done, int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            collect();
            if (done())
                return true;
            if (m_process.state() != QProcess::Running || deadline.hasExpired())
                return false;
            m_process.waitForReadyRead(5);
        }
    }

    // Waits for the end; out and err hold everything it printed.
    CliResult Finish(int timeoutMs = 20000)
    {
        CliResult r = FinishCliProcess(m_process, timeoutMs);
        m_out += r.out;
        m_err += r.err;
        r.out = m_out;
        r.err = m_err;
        return r;
    }

private:
    void collect()
    {
        m_out += m_process.readAllStandardOutput();
        m_err += m_process.readAllStandardError();
    }

    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};
