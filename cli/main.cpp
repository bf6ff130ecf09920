// lumaro-cli: scripted service work on a QOR detector over the same link code
// as the window.
#include <cstdio>

#include <QCoreApplication>
#include <QTextStream>

#include "CliArgs.h"
#include "CliRun.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    QTextStream out(stdout);
    QTextStream err(stderr);
    const CliArgs args = ParseCliArgs(arguments);
    if (args.help) {
        out << CliUsage();
        return kExitOk;
    }
    if (!args.error.isEmpty()) {
        err << "lumaro-cli: " << args.error << "\n\n" << CliUsage();
        return kExitUsage;
    }
    return RunCli(args, out, err);
}
