#pragma once
// Runs the built lumaro-cli as a process and collects what it printed.
#include <gtest/gtest.h>

#include <QCoreApplication>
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
