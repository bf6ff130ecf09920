// The command line of lumaro-cli. Input: the arguments after the program
// name, separated by zero bytes (UTF-8).
//
// Properties: --help parses without an error; a command line without
// an error names a command, and its values are within their bounds (seconds
// of a gas-log run, the span gas, options only with the commands they belong
// to); written out again in one canonical form (options, "--", the command
// and its operand) it parses to the same values.
#include <cmath>

#include "CliArgs.h"
#include "FuzzSupport.h"

namespace {

bool OneOf(CliCommand c, std::initializer_list<CliCommand> commands)
{
    return std::find(commands.begin(), commands.end(), c) != commands.end();
}

bool TakesOperand(CliCommand c)
{
    return OneOf(c, {CliCommand::TestOutput, CliCommand::Logo, CliCommand::Configure, CliCommand::Upgrade,
                     CliCommand::ImageInfo, CliCommand::ChangeSpan});
}

QStringList Canonical(const CliArgs& a)
{
    QStringList out;
    if (!a.portPath.isEmpty())
        out << QStringLiteral("--port") << a.portPath;
    if (a.simulate)
        out << QStringLiteral("--simulate");
    if (a.json)
        out << QStringLiteral("--json");
    if (!a.outputPath.isEmpty())
        out << QStringLiteral("-o") << a.outputPath;
    if (a.yes)
        out << QStringLiteral("--yes");
    if (a.seconds > 0)
        out << QStringLiteral("--seconds") << QString::number(a.seconds);
    if (a.noBattery)
        out << QStringLiteral("--no-battery");
    if (a.noTemperature)
        out << QStringLiteral("--no-temperature");
    if (a.command == CliCommand::Calibrate && a.calibration != CliCalibration::Full)
        out << (a.calibration == CliCalibration::Zero ? QStringLiteral("--zero") : QStringLiteral("--span"));
    static const std::pair<CliCommand, const char*> kWords[] = {
        {CliCommand::Ports, "ports"},         {CliCommand::Info, "info"},
        {CliCommand::Read, "read"},           {CliCommand::EventLog, "event-log"},
        {CliCommand::StatusLog, "status-log"}, {CliCommand::Eeprom, "eeprom"},
        {CliCommand::Hibernate, "hibernate"}, {CliCommand::TurnOff, "turn-off"},
        {CliCommand::TestOutput, "test-output"}, {CliCommand::Logo, "logo"},
        {CliCommand::ResetLogs, "reset-logs"}, {CliCommand::CalibrateStart, "calibrate-start"},
        {CliCommand::Configure, "configure"}, {CliCommand::Upgrade, "upgrade"},
        {CliCommand::ImageInfo, "image-info"}, {CliCommand::GasLog, "gas-log"},
        {CliCommand::Calibrate, "calibrate"}, {CliCommand::ChangeSpan, "change-span"},
    };
    out << QStringLiteral("--");
    for (const auto& [command, word] : kWords)
        if (command == a.command)
            out << QLatin1String(word);
    if (TakesOperand(a.command))
        out << a.operand;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QStringList arguments;
    for (const QByteArray& part : QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0'))
        arguments << QString::fromUtf8(part);
    if (size == 0)
        arguments.clear();

    const CliArgs a = ParseCliArgs(arguments);
    FUZZ_CHECK(!a.help || a.error.isEmpty(), "--help wins over every error");
    if (!a.error.isEmpty() || a.help)
        return 0;

    FUZZ_CHECK(a.command != CliCommand::None, "a usable command line names a command");
    FUZZ_CHECK(a.seconds >= 0 && a.seconds <= kMaxGasLogSeconds, "--seconds is bounded");
    FUZZ_CHECK(a.seconds == 0 || a.command == CliCommand::GasLog, "--seconds only with gas-log");
    FUZZ_CHECK(!(a.noBattery || a.noTemperature) || a.command == CliCommand::GasLog, "the channel options only with gas-log");
    FUZZ_CHECK(a.outputPath.isEmpty() || OneOf(a.command, {CliCommand::EventLog, CliCommand::StatusLog,
                                                          CliCommand::Eeprom, CliCommand::GasLog}),
               "-o only with the commands that write a file");
    FUZZ_CHECK(!a.yes || OneOf(a.command, {CliCommand::Upgrade, CliCommand::Hibernate, CliCommand::ResetLogs}),
               "--yes only with upgrade, hibernate and reset-logs");
    FUZZ_CHECK(!(a.simulate && !a.portPath.isEmpty()), "--port and --simulate exclude each other");
    FUZZ_CHECK(TakesOperand(a.command) ? arguments.contains(a.operand) : a.operand.isEmpty(),
               "an operand only for the commands that take one, and one of the arguments");
    if (a.command == CliCommand::ChangeSpan)
        FUZZ_CHECK(a.spanGas >= 0 && a.spanGas <= 100 && std::abs(a.spanGas * 10 - std::round(a.spanGas * 10)) < 1e-9,
                   "the span gas is 0 to 100 with at most one decimal");

    const CliArgs b = ParseCliArgs(Canonical(a));
    FUZZ_CHECK(b.error.isEmpty(), "the canonical form parses: " + Show(b.error));
    FUZZ_CHECK(b.command == a.command && b.operand == a.operand && b.portPath == a.portPath &&
                   b.simulate == a.simulate && b.json == a.json && b.outputPath == a.outputPath && b.yes == a.yes &&
                   b.seconds == a.seconds && b.noBattery == a.noBattery && b.noTemperature == a.noTemperature &&
                   b.calibration == a.calibration && b.spanGas == a.spanGas,
               "the canonical form parses to the same values: " + Show(Canonical(a).join(QLatin1Char(' '))));
    return 0;
}
