#include "CliArgs.h"

QString CliUsage()
{
    return QStringLiteral(
        "Usage: lumaro-cli [--port PATH | --simulate] [--json] [-o FILE] COMMAND\n"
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
        "\n"
        "Options:\n"
        "  --port PATH   use the serial device PATH as the one bridge port\n"
        "  --simulate    use the built-in simulated detector\n"
        "  --json        print JSON instead of text (log commands: the records)\n"
        "  -o, --output FILE  the file a log or eeprom command writes; without it\n"
        "                the proposed name in the current folder (path printed)\n"
        "  -h, --help    show this text\n"
        "\n"
        "Without --port or --simulate the attached CP210x bridges are searched.\n"
        "Exit status: 0 success, 1 the operation failed, 2 bad arguments.\n");
}

CliArgs ParseCliArgs(const QStringList& arguments)
{
    CliArgs args;
    QStringList commands;
    int portCount = 0;
    bool optionsEnded = false;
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
        } else if (a == QLatin1String("-o") || a == QLatin1String("--output")) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty())
                fail(QStringLiteral("%1 needs a file name").arg(a));
            else if (!args.outputPath.isEmpty())
                fail(QStringLiteral("%1 may be given only once").arg(a));
            else
                args.outputPath = arguments.at(++i);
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
        else if (c == QLatin1String("event-log"))
            args.command = CliCommand::EventLog;
        else if (c == QLatin1String("status-log"))
            args.command = CliCommand::StatusLog;
        else if (c == QLatin1String("eeprom"))
            args.command = CliCommand::Eeprom;
        else
            fail(QStringLiteral("unknown command %1").arg(c));
    }
    if (!args.outputPath.isEmpty() && args.command != CliCommand::EventLog &&
        args.command != CliCommand::StatusLog && args.command != CliCommand::Eeprom && args.command != CliCommand::None)
        fail(QStringLiteral("-o belongs to event-log, status-log and eeprom"));
    if (args.help)
        args.error.clear();
    return args;
}
