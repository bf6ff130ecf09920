#pragma once
// lumaro-cli's commands run in the test's own process (with whatever history
// session the test started), in a temporary working folder that holds the
// settings file and the history.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include "CliArgs.h"
#include "CliRun.h"
#include "Settings.h"

class CliInFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "cli_in_process_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
        (void)app;
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        AppFolder = dir.path() + QLatin1Char('/');
    }

    // The command's exit status; what it printed on standard output and
    // standard error.
    int RunHere(const QStringList& args, QString* out = nullptr, QString* err = nullptr)
    {
        const CliArgs parsed = ParseCliArgs(args);
        EXPECT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
        QString o, e;
        QTextStream os(&o), es(&e);
        const int status = RunCli(parsed, os, es);
        os.flush();
        es.flush();
        if (out)
            *out = o;
        if (err)
            *err = e;
        return status;
    }

    QTemporaryDir dir;
};
