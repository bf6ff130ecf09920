#include "CliArgs.h"

#include <QRegularExpression>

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
        "  change-span VALUE\n"
        "              write the span gas concentration VALUE (0 to 100, one\n"
        "              decimal) to the sensor page and show the old and the\n"
        "              value read back a second later\n"
        "\n"
        "Options:\n"
        "  --port PATH   use the serial device PATH as the one bridge port\n"
        "  --simulate    use the built-in simulated detector\n"
        "  --json        print JSON instead of text\n"
        "  -h, --help    show this text\n"
        "\n"
        "Without --port or --simulate the attached CP210x bridges are searched.\n"
        "Exit status: 0 success, 1 the operation failed, 2 bad arguments.\n");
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

}  // namespace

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

    if (!commands.isEmpty() && commands.first() == QLatin1String("change-span")) {
        args.command = CliCommand::ChangeSpan;
        if (commands.size() != 2)
            fail(QStringLiteral("change-span needs one VALUE"));
        else if (!ParseSpanGas(commands.at(1), &args.spanGas))
            fail(QStringLiteral("change-span VALUE must be a number from 0 to 100 with at most one decimal, got: %1")
                     .arg(commands.at(1)));
    } else if (commands.isEmpty()) {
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
        else
            fail(QStringLiteral("unknown command %1").arg(c));
    }
    if (args.help)
        args.error.clear();
    return args;
}
