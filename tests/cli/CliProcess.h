#pragma once
// Runs the built lumaro-cli as a process and collects its exit status and
// both output streams.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

inline void EnsureApp()
{
    static int argc = 1;
    static char name[] = "pty_cli_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

struct CliResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline CliResult RunCliProcess(const QStringList& args, int timeoutMs = 30000)
{
    EnsureApp();
    QProcess p;
    p.start(QStringLiteral(LUMARO_CLI_PATH), args);
    CliResult r;
    if (!p.waitForStarted()) {
        ADD_FAILURE() << "lumaro-cli did not start";
        return r;
    }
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
