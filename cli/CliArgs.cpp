#include "CliArgs.h"

#include <QRegularExpression>

QString CliUsage()
{
    return QStringLiteral(
        "Usage: lumaro-cli [--port PATH | --simulate] [--json] [-o FILE] [--yes] COMMAND [FILE]\n"
        "\n"
        "Talks to a QOR detector through its infrared cradle.\n"
        "\n"
        "Commands:\n"
        "  ports       list the bridge ports found (port number and device name)\n"
        "  info        identify the detector and show its identity block\n"
        "  read        identify the detector, read both configuration pages and\n"
        "              show every field of the identity and the two pages\n"
        "  event-log   save the event log as a CSV file\n"
        "  status-log  save the status log as a CSV file\n"
        "  eeprom      save a dump of the EEPROM as a CSV file\n"
        "  upgrade FILE.img [--yes]\n"
        "              check the firmware image, compare its version with the\n"
        "              detector's and send it block by block (Ctrl-C cancels);\n"
        "              an older image asks first, or needs --yes without a terminal\n"
        "  image-info FILE.img\n"
        "              check a firmware image and show its version (no detector)\n"
        "  hibernate [--yes]   put a detector that supports it into hibernation\n"
        "              (asks first on a terminal unless --yes)\n"
        "  turn-off    turn the detector off\n"
        "  test-output beep|rled|lled|vibrator\n"
        "              switch on the beeper, right LED, left LED or vibrator\n"
        "  logo TEXT   write and store the logo text (at most 16 characters)\n"
        "  reset-logs --yes    clear the event log and the status log\n"
        "              (asks first on a terminal unless --yes)\n"
        "  calibrate-start     start the detector's own zero and span calibration\n"
        "  configure FILE.bin  configure the detector from a configuration file\n"
        "              and show what it holds afterwards\n"
        "  gas-log [--seconds N] [-o FILE] [--no-battery] [--no-temperature]\n"
        "              live readings, one line a second, until N seconds (at most\n"
        "              2678400, 31 days) have passed or Ctrl-C; -o also writes them\n"
        "              to the CSV file FILE\n"
        "  calibrate [--full | --zero | --span]\n"
        "              calibrate the sensor as the gas logger does (full by\n"
        "              default) and wait for the detector's result\n"
        "  change-span VALUE\n"
        "              write the span gas concentration VALUE (0 to 100, one\n"
        "              decimal) to the sensor page and show the old and the\n"
        "              value read back a second later\n"
        "\n"
        "Options:\n"
        "  --port PATH   use the serial device PATH as the one bridge port\n"
        "  --simulate    use the built-in simulated detector\n"
        "  --json        print JSON instead of text (log commands: the records)\n"
        "  -o, --output FILE  the file a log, eeprom or gas-log command writes; without it\n"
        "                the proposed name in the current folder (path printed)\n"
        "  --yes         upgrade: send an older image without asking; hibernate,\n"
        "                reset-logs: do not ask first\n"
        "  -h, --help    show this text\n"
        "\n"
        "Without --port or --simulate the attached CP210x bridges are searched.\n"
        "Exit status: 0 success, 1 the operation failed, 2 bad arguments,\n"
        "130 stopped by Ctrl-C, 143 stopped by SIGTERM (gas-log: 0 for a run\n"
        "that had readings, 1 when it lost the detector).\n"
        "calibrate exits with 0 only when the detector reported the calibration\n"
        "as passed.\n");
}

namespace {

// A span gas concentration as the dialog's entry takes it: 0 to 100, one decimal.
bool ParseSpanGas(const QString& text, double* value)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,3}(\\.[0-9])?$"));
    if (!form.match(text).hasMatch())
        return false;
    const double v = text.toDouble();
    if (v > 100.0)
        return false;
    *value = v;
    return true;
}

// Each command and the operand it takes (a logo text or a file name may start
// with '-' after "--").
const CliCommandWord kCommands[] = {
    {"ports", CliCommand::Ports, nullptr, "[--json]", "List the bridge ports found: port number and device name."},
    {"info", CliCommand::Info, nullptr, "[--json]", "Identify the detector and show its identity block."},
    {"read", CliCommand::Read, nullptr, "[--json]",
     "Identify the detector, read both configuration pages and show every field of the identity and the two pages."},
    {"event-log", CliCommand::EventLog, nullptr, "[-o FILE] [--json]", "Save the event log as a CSV file."},
    {"status-log", CliCommand::StatusLog, nullptr, "[-o FILE] [--json]", "Save the status log as a CSV file."},
    {"eeprom", CliCommand::Eeprom, nullptr, "[-o FILE] [--json]", "Save a dump of the EEPROM as a CSV file."},
    {"hibernate", CliCommand::Hibernate, nullptr, "[--yes]",
     "Put a detector that supports it into hibernation; asks first on a terminal unless --yes is given."},
    {"turn-off", CliCommand::TurnOff, nullptr, "", "Turn the detector off."},
    {"test-output", CliCommand::TestOutput, "an output (beep, rled, lled or vibrator)", "beep|rled|lled|vibrator",
     "Switch on the beeper, the right LED, the left LED or the vibrator."},
    {"logo", CliCommand::Logo, "the logo text", "TEXT", "Write and store the logo text (at most 16 characters)."},
    {"reset-logs", CliCommand::ResetLogs, nullptr, "[--yes]",
     "Clear the event log and the status log; asks first on a terminal unless --yes is given."},
    {"calibrate-start", CliCommand::CalibrateStart, nullptr, "", "Start the detector's own zero and span calibration."},
    {"configure", CliCommand::Configure, "a configuration file", "FILE.bin [--json]",
     "Configure the detector from a configuration file and show what it holds afterwards."},
    {"upgrade", CliCommand::Upgrade, "one image file", "FILE.img [--yes]",
     "Check the firmware image, compare its version with the detector's and send it block by block (Ctrl-C "
     "cancels); an older image asks first, or needs --yes without a terminal."},
    {"image-info", CliCommand::ImageInfo, "one image file", "FILE.img [--json]",
     "Check a firmware image and show its version; no detector is needed."},
    {"gas-log", CliCommand::GasLog, nullptr, "[--seconds N] [-o FILE] [--no-battery] [--no-temperature]",
     "Live readings, one line a second, until N seconds have passed or Ctrl-C; -o also writes them to the CSV "
     "file FILE."},
    {"calibrate", CliCommand::Calibrate, nullptr, "[--full | --zero | --span]",
     "Calibrate the sensor as the gas logger does (full by default) and wait for the detector's result."},
    {"change-span", CliCommand::ChangeSpan, "one VALUE", "VALUE",
     "Write the span gas concentration VALUE (0 to 100, one decimal) to the sensor page and show the old value "
     "and the one read back a second later."},
};

const CliOptionWord kOptions[] = {
    {"--port", "PATH", nullptr, "Use the serial device PATH as the one bridge port."},
    {"--simulate", nullptr, nullptr, "Use the built-in simulated detector."},
    {"--json", nullptr, nullptr, "Print JSON instead of text (log commands: the records)."},
    {"-o, --output", "FILE", "event-log status-log eeprom gas-log",
     "The file a log, eeprom or gas-log command writes; without it the proposed name in the current folder (the "
     "path is printed)."},
    {"--yes", nullptr, "upgrade hibernate reset-logs",
     "upgrade: send an older image without asking; hibernate, reset-logs: do not ask first."},
    {"--seconds", "N", "gas-log", "Length of the run in seconds."},
    {"--no-battery", nullptr, "gas-log", "Do not read the battery."},
    {"--no-temperature", nullptr, "gas-log", "Do not read the temperature."},
    {"--full", nullptr, "calibrate", "Full calibration (the default)."},
    {"--zero", nullptr, "calibrate", "Zero calibration."},
    {"--span", nullptr, "calibrate", "Span calibration."},
    {"-h, --help", nullptr, nullptr, "Show the help."},
};

}  // namespace

std::span<const CliCommandWord> CliCommandTable()
{
    return kCommands;
}

std::span<const CliOptionWord> CliOptionTable()
{
    return kOptions;
}

CliArgs ParseCliArgs(const QStringList& arguments)
{
    CliArgs args;
    QStringList commands;
    int portCount = 0;
    bool optionsEnded = false;
    QStringList gasOptions, calibrationOptions;  // options that belong to one command
    auto fail = [&args](const QString& message) {
        if (args.error.isEmpty())
            args.error = message;
    };

    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (optionsEnded || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            commands << a;
        } else if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            args.help = true;
        } else if (a == QLatin1String("--simulate")) {
            args.simulate = true;
        } else if (a == QLatin1String("--json")) {
            args.json = true;
        } else if (a == QLatin1String("--yes")) {
            args.yes = true;
        } else if (a == QLatin1String("-o") || a == QLatin1String("--output")) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty())
                fail(QStringLiteral("%1 needs a file name").arg(a));
            else if (!args.outputPath.isEmpty())
                fail(QStringLiteral("%1 may be given only once").arg(a));
            else
                args.outputPath = arguments.at(++i);
        } else if (a == QLatin1String("--seconds") || a.startsWith(QLatin1String("--seconds="))) {
            gasOptions << a;
            const QString value = a.contains(QLatin1Char('=')) ? a.section(QLatin1Char('='), 1)
                                  : i + 1 < arguments.size() ? arguments.at(++i) : QString();
            bool ok = false;
            const qlonglong n = value.toLongLong(&ok);
            if (!ok || n <= 0 || n > kMaxGasLogSeconds)
                fail(QStringLiteral("--seconds needs a whole number of seconds from 1 to %1 (31 days)").arg(kMaxGasLogSeconds));
            else
                args.seconds = int(n);
        } else if (a == QLatin1String("--no-battery") || a == QLatin1String("--no-temperature")) {
            gasOptions << a;
            (a == QLatin1String("--no-battery") ? args.noBattery : args.noTemperature) = true;
        } else if (a == QLatin1String("--full") || a == QLatin1String("--zero") || a == QLatin1String("--span")) {
            calibrationOptions << a;
            args.calibration = a == QLatin1String("--zero")   ? CliCalibration::Zero
                               : a == QLatin1String("--span") ? CliCalibration::Span
                                                              : CliCalibration::Full;
        } else if (a == QLatin1String("--port") || a.startsWith(QLatin1String("--port="))) {
            ++portCount;
            if (a == QLatin1String("--port")) {
                if (i + 1 >= arguments.size()) {
                    fail(QStringLiteral("--port needs a device path"));
                    continue;
                }
                args.portPath = arguments.at(++i);
            } else {
                args.portPath = a.mid(7);
            }
            if (args.portPath.isEmpty())
                fail(QStringLiteral("--port needs a device path"));
        } else {
            fail(QStringLiteral("unknown option %1").arg(a));
        }
    }

    if (portCount > 1)
        fail(QStringLiteral("--port may be given only once"));
    if (portCount > 0 && args.simulate)
        fail(QStringLiteral("--port and --simulate exclude each other"));

    if (commands.isEmpty()) {
        fail(QStringLiteral("no command given"));
    } else {
        const QString& c = commands.first();
        const CliCommandWord* found = nullptr;
        for (const CliCommandWord& w : CliCommandTable())
            if (c == QLatin1String(w.word))
                found = &w;
        if (!found) {
            fail(commands.size() > 1 ? QStringLiteral("one command only, got: %1").arg(commands.join(QLatin1Char(' ')))
                                     : QStringLiteral("unknown command %1").arg(c));
        } else if (!found->operand && commands.size() > 1) {
            fail(QStringLiteral("one command only, got: %1").arg(commands.join(QLatin1Char(' '))));
        } else if (found->operand && commands.size() != 2) {
            fail(QStringLiteral("%1 needs %2").arg(c, QLatin1String(found->operand)));
        } else {
            args.command = found->command;
            if (found->operand)
                args.operand = commands.at(1);
        }
    }
    if (args.command == CliCommand::ChangeSpan && args.error.isEmpty() && !ParseSpanGas(args.operand, &args.spanGas))
        fail(QStringLiteral("change-span VALUE must be a number from 0 to 100 with at most one decimal, got: %1")
                 .arg(args.operand));
    if (args.yes && args.command != CliCommand::Upgrade && args.command != CliCommand::Hibernate &&
        args.command != CliCommand::ResetLogs && args.command != CliCommand::None)
        fail(QStringLiteral("--yes belongs to upgrade, hibernate and reset-logs"));
    if (args.command == CliCommand::Upgrade || args.command == CliCommand::ImageInfo) {
        if (args.operand.isEmpty())
            fail(QStringLiteral("%1 needs one image file").arg(commands.first()));
    }
    if (!args.outputPath.isEmpty() && args.command != CliCommand::EventLog &&
        args.command != CliCommand::StatusLog && args.command != CliCommand::Eeprom &&
        args.command != CliCommand::GasLog && args.command != CliCommand::None)
        fail(QStringLiteral("-o belongs to event-log, status-log, eeprom and gas-log"));
    if (!gasOptions.isEmpty() && args.command != CliCommand::GasLog && args.command != CliCommand::None)
        fail(QStringLiteral("%1 belongs to gas-log").arg(gasOptions.first()));
    if (!calibrationOptions.isEmpty() && args.command != CliCommand::Calibrate && args.command != CliCommand::None)
        fail(QStringLiteral("%1 belongs to calibrate").arg(calibrationOptions.first()));
    if (calibrationOptions.size() > 1)
        fail(QStringLiteral("one of --full, --zero and --span only"));
    if (args.help)
        args.error.clear();
    return args;
}
