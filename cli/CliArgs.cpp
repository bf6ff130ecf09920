#include "CliArgs.h"

QString CliUsage()
{
    return QStringLiteral(
        "Usage: lumaro-cli [--port PATH | --simulate] [--json] COMMAND\n"
        "\n"
        "Talks to a QOR detector through its infrared cradle.\n"
        "\n"
        "Commands:\n"
        "  ports       list the bridge ports found (port number and device name)\n"
        "  info        identify the detector and show its identity block\n"
        "  read        identify the detector, read both configuration pages and\n"
        "              show every field of the identity and the two pages\n"
        "  gas-log [--seconds N] [-o FILE] [--no-battery] [--no-temperature]\n"
        "              live readings, one line a second, until N seconds have\n"
        "              passed or Ctrl-C; -o also writes them to the CSV file FILE\n"
        "  calibrate [--full | --zero | --span]\n"
        "              calibrate the sensor as the gas logger does (full by\n"
        "              default) and wait for the detector's result\n"
        "\n"
        "Options:\n"
        "  --port PATH   use the serial device PATH as the one bridge port\n"
        "  --simulate    use the built-in simulated detector\n"
        "  --json        print JSON instead of text\n"
        "  -h, --help    show this text\n"
        "\n"
        "Without --port or --simulate the attached CP210x bridges are searched.\n"
        "Exit status: 0 success, 1 the operation failed, 2 bad arguments.\n"
        "calibrate exits with 0 only when the detector reported the calibration\n"
        "as passed.\n");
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
        } else if (a == QLatin1String("--seconds") || a.startsWith(QLatin1String("--seconds="))) {
            gasOptions << a;
            const QString value = a.contains(QLatin1Char('=')) ? a.section(QLatin1Char('='), 1)
                                  : i + 1 < arguments.size() ? arguments.at(++i) : QString();
            bool ok = false;
            args.seconds = value.toInt(&ok);
            if (!ok || args.seconds <= 0)
                fail(QStringLiteral("--seconds needs a whole number of seconds above 0"));
        } else if (a == QLatin1String("-o") || a == QLatin1String("--output")) {
            gasOptions << a;
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty())
                fail(QStringLiteral("%1 needs a file name").arg(a));
            else
                args.outputFile = arguments.at(++i);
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
    } else if (commands.size() > 1) {
        fail(QStringLiteral("one command only, got: %1").arg(commands.join(QLatin1Char(' '))));
    } else {
        const QString& c = commands.first();
        if (c == QLatin1String("ports"))
            args.command = CliCommand::Ports;
        else if (c == QLatin1String("info"))
            args.command = CliCommand::Info;
        else if (c == QLatin1String("read"))
            args.command = CliCommand::Read;
        else if (c == QLatin1String("gas-log"))
            args.command = CliCommand::GasLog;
        else if (c == QLatin1String("calibrate"))
            args.command = CliCommand::Calibrate;
        else
            fail(QStringLiteral("unknown command %1").arg(c));
    }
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
