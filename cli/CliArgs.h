#pragma once
// The command line of lumaro-cli: options and the one command.
#include <QString>
#include <QStringList>

enum class CliCommand { None, Ports, Info, Read, ChangeSpan };

struct CliArgs {
    CliCommand command = CliCommand::None;
    QString portPath;       // --port PATH: the one bridge port
    bool simulate = false;  // --simulate: the built-in simulated detector
    bool json = false;      // --json
    bool help = false;      // --help / -h
    double spanGas = 0;     // change-span VALUE: 0 to 100, at most one decimal
    QString error;          // non-empty when the command line is not usable
};

// Parses the arguments after the program name. A --help anywhere wins over
// every other error.
CliArgs ParseCliArgs(const QStringList& arguments);

QString CliUsage();

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
