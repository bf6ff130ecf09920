/*
 * Turns the argument list of lumaro-cli into one CliArgs, printing nothing and reporting a bad
 * command line through its error field. The options are registered with Qt's parser from the
 * shared option table, so a table entry is what makes an option known here. Parsing runs in the
 * constructor; result() then reads the command and the values, lets help and version win, has
 * firstError() hold the line against the tables, and last checks the form and range of single
 * values. Those last checks rely on that order, since they see only a line that firstError()
 * accepted.
 */
#include "CliArgs.h"

#include <vector>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>

#include "CliTable.h"
#include "Settings.h"
#include "TestGasCylinder.h"

namespace {

// A span gas concentration as the dialog's entry takes it: 0 to 100, one decimal.
bool ParseSpanGas(const QString& text, double* value)
{
    // One to three digits and at most one decimal, with no sign or exponent: 5, 20.5 and 100.0
    // match, while .5, 5. and 1e2 do not.
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,3}(\\.[0-9])?$"));
    if (!form.match(text).hasMatch())
        return false;
    // The pattern alone lets 100.1 and 999 through, so the upper limit is checked on the number.
    // The caller's value is written only on success.
    const double v = text.toDouble();
    if (v > 100.0)
        return false;
    *value = v;
    return true;
}

// An option as it was typed: "-o" for a one-letter name, "--output" else.
QString Dashed(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// Qt's own message, in the form of the others: "missing value after '--port'".
QString ParserMessage(QString text)
{
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // Indexing needs at least one character, and the text may be empty once the full stop is gone.
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

// Keeps Qt's parser together with the options given to it, so that the checks can ask by CliOption
// id instead of by name. One object serves one command line.
class Parse {
public:
    explicit Parse(const QStringList& arguments)
    {
        // With this mode -qo FILE is -q and -o FILE, not one long option named qo.
        m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
        // Options may follow the command word, as in read --json; the other mode would hand them
        // back as operands.
        m_parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
        m_options.reserve(CliOptionTable().size());
        // One option per table entry, in table order, because option() finds an option by the
        // position of its entry.
        for (const CliOptionEntry& entry : CliOptionTable()) {
            QStringList names;
            if (entry.shortName)
                names << QString(QLatin1Char(entry.shortName));
            names << QLatin1String(entry.longName);
            // An empty value name makes the option a plain flag; with a name, Qt demands a value.
            m_options.emplace_back(names, QLatin1String(entry.summary),
                                   entry.valueName ? QLatin1String(entry.valueName) : QString());
            m_parser.addOption(m_options.back());
        }
        // The parser takes the program's name first.
        m_parsed = m_parser.parse(QStringList{QStringLiteral("lumaro-cli")} + arguments);
    }

    CliArgs result();

private:
    // Needs CliOptionOf() to return a reference into CliOptionTable() itself: its distance from
    // the table's start is the index into m_options, so the entry at position 3 gives
    // m_options[3].
    const QCommandLineOption& option(CliOption id) const
    {
        return m_options[std::size_t(&CliOptionOf(id) - CliOptionTable().data())];
    }
    bool isSet(CliOption id) const { return m_parser.isSet(option(id)); }
    // Empty both for an option not given and for one given an empty value; isSet() tells the two
    // apart.
    QString value(CliOption id) const { return m_parser.value(option(id)); }

    // The table entry of an option name as the parser reports it ("o", "output").
    static const CliOptionEntry* EntryOf(const QString& name)
    {
        for (const CliOptionEntry& entry : CliOptionTable())
            if ((name.size() == 1 && name.at(0) == QLatin1Char(entry.shortName)) || name == QLatin1String(entry.longName))
                return &entry;
        return nullptr;
    }

    QString firstError(const CliCommandEntry* command);
    void takeValues(CliArgs& args);

    QCommandLineParser m_parser;
    // Parallel to CliOptionTable(): same length, same order.
    std::vector<QCommandLineOption> m_options;
    // False after an unknown option or an option without its value, for example; firstError() then
    // words the reason.
    bool m_parsed = false;
};

// Returns the first complaint in a fixed order: the parser's own, the command, the number of
// operands, each option as typed, and last the clash over standard output. An empty string means
// that the line fits the tables; whether a number or a date makes sense is left to result().
QString Parse::firstError(const CliCommandEntry* command)
{
    if (!m_parsed) {
        const QStringList unknown = m_parser.unknownOptionNames();
        return unknown.isEmpty() ? ParserMessage(m_parser.errorText())
                                 : QStringLiteral("unknown option %1").arg(Dashed(unknown.first()));
    }
    const QStringList words = m_parser.positionalArguments();
    if (words.isEmpty())
        return QStringLiteral("no command given");
    if (!command)
        return QStringLiteral("unknown command %1").arg(words.first());
    // Only the number of words counts here, so an empty quoted word passes as an operand.
    const QStringList operands = words.mid(1);
    if (operands.size() < command->minOperands)
        return QStringLiteral("%1 needs %2").arg(QLatin1String(command->word), QLatin1String(command->operandWhat));
    if (operands.size() > command->maxOperands)
        return QStringLiteral("too many arguments for %1: %2")
            .arg(QLatin1String(command->word), operands.join(QLatin1Char(' ')));

    // Each option that was given, in the order typed: its command, its value,
    // and the options it excludes.
    QList<const CliOptionEntry*> given;
    // Qt lists a name once for each time it was typed, in the spelling used, so -o and --output
    // both arrive here and EntryOf() brings them to one entry.
    for (const QString& name : m_parser.optionNames()) {
        const CliOptionEntry* entry = EntryOf(name);
        if (!entry)
            continue;
        const QString typed = Dashed(name);
        // Whether --json fits is decided by hasResult, not by the command's option mask.
        if (entry->id == CliOption::Json && !command->hasResult)
            return QStringLiteral("%1 has no result to print as JSON").arg(QLatin1String(command->word));
        if (!entry->global && !(command->options & OptionBit(entry->id))) {
            const QString takers = CliCommandsTaking(entry->id);
            return QStringLiteral("%1 belongs to %2").arg(typed, takers);
        }
        // A flag may be repeated, but of two values Qt would hand back only the last. Both names
        // lead to one entry, so -o a --output b is refused too.
        if (entry->valueName && given.contains(entry))
            return QStringLiteral("%1 may be given only once").arg(typed);
        // An option typed as --port= is set but empty, and in CliArgs that would look the same as
        // one not given.
        if (entry->valueName && value(entry->id).isEmpty())
            return QStringLiteral("%1 needs %2").arg(typed, QLatin1String(entry->valueWhat));
        // Group 0 means no group. Comparing the entries lets a repeated flag pass, which would
        // otherwise exclude itself.
        for (const CliOptionEntry* earlier : given)
            if (entry->group != 0 && earlier->group == entry->group && earlier != entry)
                return QStringLiteral("%1 and %2 exclude each other").arg(CliOptionShortestName(*earlier),
                                                                          CliOptionShortestName(*entry));
        given << entry;
    }
    if (isSet(CliOption::Json) && value(CliOption::Output) == QLatin1String("-"))
        return QStringLiteral("--json and -o - would both write to standard output");
    return {};
}

// Copies without judging. It runs before the line is checked, so the values may come from a line
// that is refused afterwards; options that need a number, a date or a lot number are read in
// result() instead.
void Parse::takeValues(CliArgs& args)
{
    args.portPath = value(CliOption::Port);
    args.simulate = isSet(CliOption::Simulate);
    args.json = isSet(CliOption::Json);
    args.quiet = isSet(CliOption::Quiet);
    args.outputPath = value(CliOption::Output);
    args.yes = isSet(CliOption::Yes);
    args.noBattery = isSet(CliOption::NoBattery);
    args.noTemperature = isSet(CliOption::NoTemperature);
    args.expiredGasOk = isSet(CliOption::ExpiredGasOk);
    args.detector = value(CliOption::Detector);
    args.csv = isSet(CliOption::Csv);
    args.calibrations = isSet(CliOption::Calibrations);
    args.toOtherDetector = isSet(CliOption::ToOtherDetector);
    // With neither --zero nor --span the calibration is Full, so no third option has to be asked
    // for.
    args.calibration = isSet(CliOption::Zero)   ? CliCalibration::Zero
                       : isSet(CliOption::Span) ? CliCalibration::Span
                                                : CliCalibration::Full;
}

CliArgs Parse::result()
{
    CliArgs args;
    const QStringList words = m_parser.positionalArguments();
    const CliCommandEntry* command = words.isEmpty() ? nullptr : FindCliCommand(words.first());
    if (command) {
        args.command = command->command;
        args.commandWord = QLatin1String(command->word);
        args.operands = words.mid(1);
        // value(0) gives an empty string when no word follows the command, where first() would
        // need a non-empty list.
        args.operand = args.operands.value(0);
    }
    takeValues(args);

    // --help anywhere: the help of the command given, whatever else is wrong.
    if (isSet(CliOption::Help)) {
        args.help = true;
        // "help read --help" asks for read's, "help --help" for help's own.
        if (command && command->command == CliCommand::Help && FindCliCommand(args.operand))
            args.helpTopic = args.operand;
        else if (command)
            args.helpTopic = args.commandWord;
        // The command typed gives way to Help here, while commandWord still holds its word.
        // Without a known command helpTopic stays empty, which asks for the list of commands.
        args.command = CliCommand::Help;
        return args;
    }
    // Tested ahead of firstError(), which would refuse a bare --version because no command is
    // given.
    if (isSet(CliOption::Version)) {
        args.command = CliCommand::Version;
        return args;
    }

    args.error = firstError(command);
    if (!args.error.isEmpty())
        return args;

    if (args.command == CliCommand::Help) {
        if (!args.operand.isEmpty() && !FindCliCommand(args.operand)) {
            args.error = QStringLiteral("unknown command %1").arg(args.operand);
            return args;
        }
        args.help = true;
        args.helpTopic = args.operand;
    }
    // The range is checked on the 64-bit number before it is narrowed to int: 2678400 passes,
    // 2678401 does not. A typed 0 is refused because 0 in CliArgs means a run without end. From
    // here on a failed check does not return, so if two fail, the later message stands.
    if (isSet(CliOption::Seconds)) {
        bool ok = false;
        const qlonglong n = value(CliOption::Seconds).toLongLong(&ok);
        if (!ok || n <= 0 || n > kMaxGasLogSeconds)
            args.error = QStringLiteral("--seconds needs a whole number of seconds from 1 to %1 (31 days)")
                             .arg(kMaxGasLogSeconds);
        else
            args.seconds = int(n);
    }
    if (isSet(CliOption::Limit)) {
        bool ok = false;
        const qlonglong n = value(CliOption::Limit).toLongLong(&ok);
        if (!ok || n <= 0 || n > BumpTestSettings::kMaxLimitSeconds)
            args.error = QStringLiteral("--limit needs a whole number of seconds from 1 to %1")
                             .arg(BumpTestSettings::kMaxLimitSeconds);
        else
            args.limitSeconds = int(n);
    }
    if (isSet(CliOption::Lot)) {
        const QString lot = value(CliOption::Lot);
        args.lot = CleanLotNumber(lot);
        // Cleaning may change nothing but the blanks at both ends. A lot number that would be
        // altered further is refused, not taken in another form.
        if (args.lot != lot.trimmed() || args.lot.isEmpty())
            args.error = QStringLiteral("--lot takes at most %1 characters and no control characters").arg(kMaxLotLength);
    }
    if (isSet(CliOption::Expiry)) {
        args.expiry = ParseCylinderExpiry(value(CliOption::Expiry));
        if (!args.expiry.isValid())
            args.error = QStringLiteral("--expiry needs a date as YYYY-MM-DD, got: %1").arg(value(CliOption::Expiry));
    }
    if (isSet(CliOption::Within)) {
        bool ok = false;
        const qlonglong n = value(CliOption::Within).toLongLong(&ok);
        // Here 0 is a valid answer, unlike for --seconds and --limit. Without the option
        // withinDays keeps its default of 14.
        if (!ok || n < 0 || n > 3650)
            args.error = QStringLiteral("--within needs a whole number of days from 0 to 3650");
        else
            args.withinDays = int(n);
    }
    if (args.command == CliCommand::ChangeSpan && !ParseSpanGas(args.operand, &args.spanGas))
        args.error = QStringLiteral("change-span VALUE must be a number from 0 to 100 with at most one decimal, got: %1")
                         .arg(args.operand);
    // A wrong word is reported first, then options that do not go with sync, and only for the
    // plain listing is --calibrations held against --detector.
    if (args.command == CliCommand::History) {
        if (!args.operand.isEmpty() && args.operand != QLatin1String("sync"))
            args.error = QStringLiteral("history takes sync or nothing, got: %1").arg(args.operand);
        else if (!args.operand.isEmpty() && (args.csv || !args.detector.isEmpty() || args.calibrations))
            args.error = QStringLiteral("history sync takes neither --detector, --csv nor --calibrations");
        else if (args.calibrations && args.detector.isEmpty())
            args.error = QStringLiteral("history --calibrations needs --detector SERIAL");
    }
    if (args.command == CliCommand::Upgrade || args.command == CliCommand::ImageInfo) {
        // The count of operands accepts an empty word, as in upgrade "", so the text itself is
        // tested.
        if (args.operand.isEmpty())
            args.error = QStringLiteral("%1 needs one image file").arg(args.commandWord);
    }
    return args;
}

}  // namespace

CliArgs ParseCliArgs(const QStringList& arguments)
{
    return Parse(arguments).result();
}
