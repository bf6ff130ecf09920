#pragma once
// The command line of lumaro-cli: options and the one command, as the table
// of CliTable.h lists them.
#include <QDate>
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
    Bump,
    History,
    Show,
    Diff,
    Restore,
    SaveConfig,
    Set,
    Certificate,
    Due,
    Help,
    Version,
};

// calibrate: which calibration.
enum class CliCalibration { Full, Zero, Span };

struct CliArgs {
    CliCommand command = CliCommand::None;
    QString portPath;       // --port PATH: the one bridge port
    bool simulate = false;  // --simulate: the built-in simulated detector
    bool json = false;      // --json
    QString outputPath;     // -o FILE / --output FILE: the file a log command writes
    bool help = false;      // --help / -h, or the help command: command is then Help
    QString helpTopic;      // the command whose help is asked for; empty for the list of commands
    bool quiet = false;     // -q / --quiet: no progress and no notes on standard error
    bool yes = false;       // --yes: upgrade also to an older firmware; no question before hibernating or clearing the logs
    QString commandWord;    // the command as typed, once it is known ("see lumaro-cli help WORD")
    QStringList operands;   // the words after the command
    QString operand;        // the first of them: test-output NAME, logo TEXT, configure FILE, upgrade FILE, image-info FILE
    int seconds = 0;        // gas-log --seconds N: length of the run, 1 to kMaxGasLogSeconds; 0 until Ctrl-C
    bool noBattery = false;      // gas-log --no-battery
    bool noTemperature = false;  // gas-log --no-temperature
    CliCalibration calibration = CliCalibration::Full;  // calibrate --full | --zero | --span
    double spanGas = 0;     // change-span VALUE: 0 to 100, at most one decimal
    int limitSeconds = 0;   // bump --limit SECONDS: the alarm's time limit; 0 for the settings file's
    QString lot;            // calibrate, bump --lot LOT: the test gas cylinder's lot number; empty when not given
    QDate expiry;           // calibrate, bump --expiry YYYY-MM-DD; invalid when not given
    bool expiredGasOk = false;  // calibrate, bump --expired-gas-ok: use a cylinder out of date or of unknown date
    QString detector;       // history --detector SERIAL: the records of one detector; empty for all
    bool csv = false;       // --csv: history, due as CSV
    bool toOtherDetector = false;  // restore --to-other-detector: also onto a detector of another serial number
    int withinDays = 14;    // due --within DAYS: 0 to 3650
    bool calibrations = false;  // history --calibrations: the detector's calibrations and the sensor's forecast
    QString error;          // non-empty when the command line is not usable
};

// Parses the arguments after the program name; a pure function, it neither
// prints nor ends the process. A --help anywhere wins over every other error,
// and --version over every error but those.
CliArgs ParseCliArgs(const QStringList& arguments);

// Exit statuses; a command stopped by Ctrl-C or SIGTERM ends with 130 or 143
// (CliPlatform::InterruptExitStatus).
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The longest gas-log run that --seconds takes: 31 days.
constexpr int kMaxGasLogSeconds = 31 * 24 * 3600;
