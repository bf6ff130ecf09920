#pragma once
// The one table of lumaro-cli's commands and options. The parser reads it,
// and so do the help, the manual page and the shell completions, so that
// they always list what the program takes. A new command is one row of
// CliCommandTable() and its run function.
#include <cstdint>
#include <span>

#include <QString>
#include <QStringView>
#include <QTextStream>

#include "CliArgs.h"

class CliSession;

enum class CliOption : std::uint8_t {
    // Taken by every command.
    Port,
    Simulate,
    Json,  // by every command with a result
    Quiet,
    Help,
    Version,
    // Taken by the commands that name them.
    Output,
    Yes,
    Seconds,
    NoBattery,
    NoTemperature,
    Full,
    Zero,
    Span,
    Limit,
    Lot,
    Expiry,
    ExpiredGasOk,
    Detector,
    Csv,
    ToOtherDetector,
    Within,
    Calibrations,
};

using CliOptionSet = std::uint32_t;
constexpr CliOptionSet OptionBit(CliOption o) { return CliOptionSet(1) << unsigned(o); }
template <typename... O>
constexpr CliOptionSet OptionSet(O... options)
{
    return (CliOptionSet(0) | ... | OptionBit(options));
}

struct CliOptionEntry {
    CliOption id;
    char shortName;         // 'o', or 0 for none
    const char* longName;   // "output"
    const char* valueName;  // "FILE"; nullptr for a switch
    const char* valueWhat;  // what the value is, for "--port needs a device path"
    bool global;            // taken by every command
    int group;              // options of the same nonzero group exclude each other
    const char* summary;    // one sentence
};

// A command's work. out is standard output (results only); err is standard
// error (errors, prompts, and progress and notes unless --quiet).
using CliRunFunction = int (*)(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err);

struct CliCommandEntry {
    const char* word;
    CliCommand command;
    const char* operands;     // as the help writes them: "FILE.img", "beep|rled|lled|vibrator", "[COMMAND]"; "" for none
    int minOperands;
    int maxOperands;
    const char* operandWhat;  // what is missing when there are too few: "one image file"
    CliOptionSet options;     // the options of its own, besides the global ones
    bool hasResult;           // prints a result, and so takes --json
    const char* summary;      // one line
    const char* help;         // the longer text of "lumaro-cli help COMMAND"
    CliRunFunction run;
};

struct CliExitStatus {
    int status;
    const char* brief;    // "bad arguments"
    const char* meaning;  // one or two sentences
};

std::span<const CliCommandEntry> CliCommandTable();
std::span<const CliOptionEntry> CliOptionTable();
std::span<const CliExitStatus> CliExitStatusTable();

// nullptr for a word that is no command.
const CliCommandEntry* FindCliCommand(QStringView word);
const CliCommandEntry* FindCliCommand(CliCommand command);
const CliOptionEntry& CliOptionOf(CliOption option);

// "--output" or "-o, --output", as the help names an option.
QString CliOptionNames(const CliOptionEntry& option);
// "-o" when there is a short name, else "--output".
QString CliOptionShortestName(const CliOptionEntry& option);
// "[--seconds N] [-o FILE] [--full | --zero | --span]" for the given options.
QString CliOptionsSynopsis(CliOptionSet options);
// "upgrade FILE.img [--yes] [--json]": the command's own part of the usage.
QString CliCommandSynopsis(const CliCommandEntry& command);
// The words of the commands that take the option: "event-log, status-log,
// eeprom and gas-log".
QString CliCommandsTaking(CliOption option);
