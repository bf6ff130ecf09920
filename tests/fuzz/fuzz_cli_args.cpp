// The command line of lumaro-cli. Input: the arguments after the program
// name, separated by zero bytes (UTF-8).
//
// Properties: --help parses without an error; a command line without an
// error names a command of the table with as many operands as it takes, and
// its values are within their bounds (seconds of a gas-log run, the span gas)
// and come only with the commands the table gives them to; written out again
// in one canonical form (each option by its long name, "--", the command and
// its operands) it parses to the same values.
#include <cmath>

#include "CliArgs.h"
#include "CliTable.h"
#include "FuzzSupport.h"

namespace {

// A global option counts as taken by every command; any other option needs its bit set in the
// options mask of the command's table entry.
bool Takes(const CliCommandEntry& command, CliOption option)
{
    return CliOptionOf(option).global || (command.options & OptionBit(option));
}

// Rebuilds an argument list from the parsed values alone. An option is written only when its field
// differs from the value that stands for "not given", so the second parse has to arrive at the
// same defaults by itself. A new field needs a line here as well as in the comparison at the end,
// or the round trip loses it.
QStringList Canonical(const CliArgs& a, const CliCommandEntry& command)
{
    QStringList out;
    // The table's valueName decides the form: with one, the value is joined by an equals sign into
    // the same argument, so a value that starts with a dash cannot be taken for another option;
    // without one, the bare name is written.
    auto option = [&out](CliOption id, const QString& value = {}) {
        const QString name = QStringLiteral("--") + QLatin1String(CliOptionOf(id).longName);
        out << (CliOptionOf(id).valueName ? name + QLatin1Char('=') + value : name);
    };
    if (!a.portPath.isEmpty())
        option(CliOption::Port, a.portPath);
    if (a.simulate)
        option(CliOption::Simulate);
    if (a.json)
        option(CliOption::Json);
    if (a.quiet)
        option(CliOption::Quiet);
    if (!a.outputPath.isEmpty())
        option(CliOption::Output, a.outputPath);
    if (a.yes)
        option(CliOption::Yes);
    // Zero means no limit was given, so it is left out rather than written as a value.
    if (a.seconds > 0)
        option(CliOption::Seconds, QString::number(a.seconds));
    if (a.noBattery)
        option(CliOption::NoBattery);
    if (a.noTemperature)
        option(CliOption::NoTemperature);
    // Full has no option of its own; it is what remains when neither of the two is written.
    if (a.calibration != CliCalibration::Full)
        option(a.calibration == CliCalibration::Zero ? CliOption::Zero : CliOption::Span);
    if (a.limitSeconds > 0)
        option(CliOption::Limit, QString::number(a.limitSeconds));
    if (!a.lot.isEmpty())
        option(CliOption::Lot, a.lot);
    if (a.expiry.isValid())
        option(CliOption::Expiry, a.expiry.toString(Qt::ISODate));
    if (a.expiredGasOk)
        option(CliOption::ExpiredGasOk);
    if (!a.detector.isEmpty())
        option(CliOption::Detector, a.detector);
    if (a.csv)
        option(CliOption::Csv);
    if (a.toOtherDetector)
        option(CliOption::ToOtherDetector);
    // The bare "--" has to come after every option and before the command word: what follows it is
    // read as operands, so one such as "-5" keeps its dash.
    out << QStringLiteral("--") << QLatin1String(command.word) << a.operands;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QStringList arguments;
    // Empty input gives no arguments, whereas splitting an empty array would give one empty
    // argument. Adjacent zero bytes do give empty arguments: a, zero, zero, b becomes "a", "" and
    // "b".
    if (size > 0)
        for (const QByteArray& part : QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0'))
            arguments << QString::fromUtf8(part);

    const CliArgs a = ParseCliArgs(arguments);
    // Stands before the early return, which would otherwise skip the very inputs that have an
    // error.
    FUZZ_CHECK(!a.help || a.error.isEmpty(), "--help wins over every error");
    if (!a.error.isEmpty() || a.command == CliCommand::Help || a.command == CliCommand::Version)
        return 0;

    // The null check precedes the checks that read the table entry through this pointer.
    const CliCommandEntry* command = FindCliCommand(a.command);
    FUZZ_CHECK(command != nullptr, "a usable command line names a command of the table");
    FUZZ_CHECK(a.commandWord == QLatin1String(command->word), "the command word is the table's");
    FUZZ_CHECK(a.operands.size() >= command->minOperands && a.operands.size() <= command->maxOperands,
               "as many operands as the command takes");
    // Without operands, value(0) is an empty string, so the operand has to be empty too.
    FUZZ_CHECK(a.operand == a.operands.value(0), "the operand is the first of the operands");
    FUZZ_CHECK(a.seconds >= 0 && a.seconds <= kMaxGasLogSeconds, "--seconds is bounded");
    // This check and its like below are implications: a field at its default passes for any
    // command, a field that was set needs the command's option bit.
    FUZZ_CHECK(a.seconds == 0 || Takes(*command, CliOption::Seconds), "--seconds only with the command that takes it");
    FUZZ_CHECK(a.outputPath.isEmpty() || Takes(*command, CliOption::Output), "-o only with the commands that take it");
    FUZZ_CHECK(!a.yes || Takes(*command, CliOption::Yes), "--yes only with the commands that take it");
    FUZZ_CHECK(!a.noBattery || Takes(*command, CliOption::NoBattery), "--no-battery only with gas-log");
    FUZZ_CHECK(!a.noTemperature || Takes(*command, CliOption::NoTemperature), "--no-temperature only with gas-log");
    // The bit of Zero stands for both options, so the table has to give Zero to any command that
    // takes Span.
    FUZZ_CHECK(a.calibration == CliCalibration::Full || Takes(*command, CliOption::Zero),
               "--zero and --span only with calibrate");
    FUZZ_CHECK(!(a.csv && a.json), "--csv and --json exclude each other");
    FUZZ_CHECK(a.detector.isEmpty() || Takes(*command, CliOption::Detector), "--detector only with history");
    FUZZ_CHECK(!a.json || command->hasResult, "--json only with a command that has a result");
    FUZZ_CHECK(a.limitSeconds >= 0 && a.limitSeconds <= 3600, "--limit is bounded");
    FUZZ_CHECK(a.limitSeconds == 0 || Takes(*command, CliOption::Limit), "--limit only with bump");
    FUZZ_CHECK(a.lot.isEmpty() || Takes(*command, CliOption::Lot), "--lot only with the commands that take it");
    FUZZ_CHECK(!a.expiry.isValid() || Takes(*command, CliOption::Expiry), "--expiry only with the commands that take it");
    // Ten times the value has to be whole: 20.9 gives 209 and passes, 20.95 gives 209.5 and fails.
    // The tolerance absorbs binary rounding of decimals.
    if (a.command == CliCommand::ChangeSpan)
        FUZZ_CHECK(a.spanGas >= 0 && a.spanGas <= 100 && std::abs(a.spanGas * 10 - std::round(a.spanGas * 10)) < 1e-9,
                   "the span gas is 0 to 100 with at most one decimal");

    const QStringList canonical = Canonical(a, *command);
    const CliArgs b = ParseCliArgs(canonical);
    // Joined for the messages only; the parser gets the list, so spaces inside an argument do not
    // split it.
    const std::string line = Show(canonical.join(QLatin1Char(' ')));
    FUZZ_CHECK(b.error.isEmpty(), "the canonical form " + line + " parses: " + Show(b.error));
    // Canonical writes nothing for spanGas, so the second parse has to derive it from the operands
    // again; equal text lets the exact comparison hold.
    FUZZ_CHECK(b.command == a.command && b.operands == a.operands && b.portPath == a.portPath &&
                   b.simulate == a.simulate && b.json == a.json && b.quiet == a.quiet && b.outputPath == a.outputPath &&
                   b.yes == a.yes && b.seconds == a.seconds && b.noBattery == a.noBattery &&
                   b.noTemperature == a.noTemperature && b.calibration == a.calibration && b.spanGas == a.spanGas &&
                   b.limitSeconds == a.limitSeconds && b.lot == a.lot && b.expiry == a.expiry &&
                   b.expiredGasOk == a.expiredGasOk && b.detector == a.detector && b.csv == a.csv &&
                   b.toOtherDetector == a.toOtherDetector,
               "the canonical form " + line + " parses to the same values");
    return 0;
}
