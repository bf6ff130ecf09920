/*
 * Builds the help, version and usage error texts of the command line. Commands, options and exit
 * statuses come from the tables of the argument code, so an entry added there shows up here
 * without a change. The longer texts pass through WrapText, for which ListEntry and UsageLine
 * choose widths and indents, and RunHelp and RunVersion hand the finished text to CliOut.
 */
#include "CliHelp.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "CliOut.h"
#include "CliTable.h"
#include "DeviceUtils.h"

namespace {

// Columns of a whole line, indent included: a summary beside its name gets 79 - 22 = 57 of them.
constexpr int kWidth = 79;
constexpr int kNameColumn = 22;  // where the summaries of a list start

// "  name              summary", the summary wrapped under itself.
QString ListEntry(const QString& name, const QString& summary)
{
    QString line = QStringLiteral("  ") + name;
    // At least two blanks must stay between name and summary. A name of 18 characters makes 20
    // with its leading blanks and is padded to 22; one of 19 makes 21, so its summary starts on
    // the next line, under the others.
    if (line.size() >= kNameColumn - 1)
        line += QLatin1Char('\n') + QString(kNameColumn, QLatin1Char(' '));
    else
        line = line.leftJustified(kNameColumn);
    return line + WrapText(summary, kWidth - kNameColumn, kNameColumn) + QLatin1Char('\n');
}

QString OptionEntry(const CliOptionEntry& o)
{
    QString name = CliOptionNames(o);
    if (o.valueName)
        name += QLatin1Char(' ') + QLatin1String(o.valueName);
    return ListEntry(name, QLatin1String(o.summary));
}

// The usage, wrapped between its bracketed parts only.
QString UsageLine(const QString& commandPart)
{
    QString usage = QStringLiteral("Usage: lumaro-cli %1 %2").arg(CliGlobalSynopsis(), commandPart);
    // WrapText breaks at plain blanks only, so a no-break space inside brackets makes a part like
    // "[--port PATH | --simulate]" one word. The depth count keeps nested brackets together up to
    // the outermost closing one; the plain blanks come back after wrapping.
    constexpr QChar kKept(0x00A0);
    int depth = 0;
    for (QChar& c : usage) {
        if (c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(']'))
            --depth;
        else if (c == QLatin1Char(' ') && depth > 0)
            c = kKept;
    }
    // The lines after the first are indented under the command.
    return WrapText(usage, kWidth, 7, kWidth - 7).replace(kKept, QLatin1Char(' ')) + QLatin1Char('\n');
}

}  // namespace

QString CliVersion() { return QStringLiteral(LUMARO_VERSION); }

QString WrapText(const QString& text, int width, int indent, int laterWidth)
{
    if (laterWidth <= 0)
        laterWidth = width;
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // The 1 is the blank before the word. A word longer than the width is not split: it
            // gets a line of its own and sticks out. The first width holds for the very first line
            // only, as lines is no longer empty when a second paragraph starts.
            if (!line.isEmpty() && line.size() + 1 + word.size() > (lines.isEmpty() ? width : laterWidth)) {
                lines << line;
                line.clear();
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        // Added even when empty, so two line breaks in a row keep an empty line between
        // paragraphs.
        lines << line;
    }
    return lines.join(QLatin1Char('\n') + QString(indent, QLatin1Char(' ')));
}

QString CliGlobalSynopsis()
{
    return CliOptionsSynopsis(OptionSet(CliOption::Port, CliOption::Simulate, CliOption::Quiet));
}

QString CliUsage()
{
    QString t = UsageLine(QStringLiteral("COMMAND [ARGUMENTS] [OPTIONS]"));
    t += QLatin1Char('\n') +
         WrapText(QStringLiteral("Talks to a QOR detector through its infrared cradle. Without --port or --simulate "
                                 "the attached CP210x bridges are searched."),
                  kWidth, 0) +
         QStringLiteral("\n\nCommands:\n");
    for (const CliCommandEntry& c : CliCommandTable())
        t += ListEntry(QLatin1String(c.word), QLatin1String(c.summary));
    t += QStringLiteral("\nOptions of every command:\n");
    for (const CliOptionEntry& o : CliOptionTable())
        if (o.global)
            t += OptionEntry(o);
    QStringList statuses;
    for (const CliExitStatus& s : CliExitStatusTable())
        statuses << QStringLiteral("%1 %2").arg(s.status).arg(QLatin1String(s.brief));
    t += QLatin1Char('\n') + WrapText(QStringLiteral("Exit status: ") + statuses.join(QStringLiteral(", ")) +
                                          QLatin1Char('.'),
                                      kWidth, 0);
    t += QStringLiteral("\nSee lumaro-cli help COMMAND for a command's arguments, options and output.\n");
    return t;
}

QString CliCommandHelp(const CliCommandEntry& command)
{
    QString t = UsageLine(CliCommandSynopsis(command));
    t += QLatin1Char('\n') + WrapText(QLatin1String(command.summary), kWidth, 0) + QStringLiteral("\n\n");
    // A single line break in the help text separates paragraphs, shown with an empty line between
    // them.
    QStringList paragraphs;
    for (const QString& paragraph : QString::fromLatin1(command.help).split(QLatin1Char('\n')))
        paragraphs << WrapText(paragraph, kWidth, 0);
    t += paragraphs.join(QStringLiteral("\n\n")) + QLatin1Char('\n');
    // --json is listed because of hasResult and not through the option bits, so a command with a
    // result gets this section even when its option set is empty.
    if (command.options || command.hasResult) {
        t += QStringLiteral("\nOptions:\n");
        for (const CliOptionEntry& o : CliOptionTable())
            if (command.options & OptionBit(o.id))
                t += OptionEntry(o);
        if (command.hasResult)
            t += OptionEntry(CliOptionOf(CliOption::Json));
    }
    t += QStringLiteral("\nThe options of every command: lumaro-cli help.\n");
    return t;
}

QString CliUsageErrorLine(const QString& error, const QString& commandWord)
{
    const QString help = commandWord.isEmpty() ? QStringLiteral("lumaro-cli help")
                                               : QStringLiteral("lumaro-cli help ") + commandWord;
    // Both values go in with one arg call, so a "%2" typed by the user and quoted in the error is
    // not taken for a place to fill.
    return QStringLiteral("lumaro-cli: %1; see %2").arg(EscapeControlCharacters(error), help);
}

int RunHelp(const CliArgs& args, CliSession&, QTextStream& out, QTextStream&)
{
    // Without a topic, or with one that is not found, the general usage is printed, and the status
    // is still kExitOk.
    const CliCommandEntry* topic = args.helpTopic.isEmpty() ? nullptr : FindCliCommand(args.helpTopic);
    CliOut::Write(out, topic ? CliCommandHelp(*topic) : CliUsage());
    return kExitOk;
}

int RunVersion(const CliArgs& args, CliSession&, QTextStream& out, QTextStream&)
{
    if (args.json)
        CliOut::PrintJson(out, QJsonDocument(QJsonObject{{QStringLiteral("Version"), CliVersion()}}));
    else
        CliOut::PrintLine(out, QStringLiteral("lumaro-cli ") + CliVersion());
    return kExitOk;
}
