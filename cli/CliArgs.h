#pragma once
// The command line of lumaro-cli: options and the one command.
#include <span>

#include <QString>
#include <QStringList>

enum class CliCommand {
    None,
    Ports,
    Info,
    Read,
    EventLog,
    StatusLog,
    Eeprom,
    Hibernate,
    TurnOff,
    TestOutput,
    Logo,
    ResetLogs,
    CalibrateStart,
    Configure,
    Upgrade,
    ImageInfo,
    GasLog,
    Calibrate,
    ChangeSpan,
};

// calibrate: which calibration.
enum class CliCalibration { Full, Zero, Span };

struct CliArgs {
    CliCommand command = CliCommand::None;
    QString portPath;       // --port PATH: the one bridge port
    bool simulate = false;  // --simulate: the built-in simulated detector
    bool json = false;      // --json
    QString outputPath;     // -o FILE / --output FILE: the file a log command writes
    bool help = false;      // --help / -h
    bool yes = false;       // --yes: upgrade also to an older firmware; no question before hibernating or clearing the logs
    QString operand;        // the word after the command: test-output NAME, logo TEXT, configure FILE, upgrade FILE, image-info FILE
    int seconds = 0;        // gas-log --seconds N: length of the run, 1 to kMaxGasLogSeconds; 0 until Ctrl-C
    bool noBattery = false;      // gas-log --no-battery
    bool noTemperature = false;  // gas-log --no-temperature
    CliCalibration calibration = CliCalibration::Full;  // calibrate --full | --zero | --span
    double spanGas = 0;     // change-span VALUE: 0 to 100, at most one decimal
    QString error;          // non-empty when the command line is not usable
};

// The commands, as the parser knows them and the manual page and the shell
// completions list them.
struct CliCommandWord {
    const char* word;
    CliCommand command;
    const char* operand;   // what the operand is (for the error line), nullptr for none
    const char* synopsis;  // what follows the word, as the help writes it ("" for nothing)
    const char* summary;   // what the command does, one sentence
};
std::span<const CliCommandWord> CliCommandTable();

// The options, for the manual page and the completions.
struct CliOptionWord {
    const char* names;     // "--port" or "-o, --output"
    const char* argument;  // "PATH", nullptr for a switch
    const char* commands;  // the commands it belongs to, space-separated; nullptr for all
    const char* summary;
};
std::span<const CliOptionWord> CliOptionTable();

// Parses the arguments after the program name. A --help anywhere wins over
// every other error.
CliArgs ParseCliArgs(const QStringList& arguments);

QString CliUsage();

// Exit statuses; a command stopped by Ctrl-C or SIGTERM ends with 130 or 143
// (CliPlatform::InterruptExitStatus).
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The longest gas-log run that --seconds takes: 31 days.
constexpr int kMaxGasLogSeconds = 31 * 24 * 3600;
