/*
 * Builds three documents as text from the same command and option tables that the parser uses: a
 * manual page in roff, a bash completion script and a zsh one. CliDocument() picks the builder by
 * name, and each builder walks the tables and puts the entries into fixed text. Table text passes
 * through an escaping helper where the target format needs it, Roff() for the page and ZshText()
 * for zsh descriptions, while the fixed text is written already escaped. A change to a table
 * therefore reaches all three, but a change to the fixed text has to follow the rules of its
 * format by hand.
 */
#include "CliDocs.h"

#include <QStringList>

#include "CliHelp.h"
#include "CliTable.h"

namespace {

// Text set in roff: backslashes and hyphens escaped, and no line starting
// with a control character.
QString Roff(const QString& text)
{
    // Character by character, so that an added backslash is not escaped again: --port becomes
    // \-\-port.
    QString escaped;
    for (QChar c : text) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\e");
        else if (c == QLatin1Char('-'))
            escaped += QStringLiteral("\\-");
        else
            escaped += c;
    }
    QStringList lines = escaped.split(QLatin1Char('\n'));
    // A leading dot or apostrophe would make roff read the line as a request. The zero-width \&
    // goes in after the escaping above, which would have turned its backslash into \e.
    for (QString& line : lines)
        if (line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\'')))
            line.prepend(QStringLiteral("\\&"));
    return lines.join(QLatin1Char('\n'));
}

// The paragraphs of a help text, the first as the body of a .TP entry, the
// others indented alike.
QString RoffParagraphs(const QString& text)
{
    // Roff() has to run first: it would take the dot of an inserted .IP for text and guard it.
    // Each line break starts a new paragraph, so two lines a and b become a, .IP, b.
    return Roff(text).replace(QLatin1Char('\n'), QStringLiteral("\n.IP\n")) + QLatin1Char('\n');
}

// The tag line of an option: its names in bold, joined by a comma, then the value's name in
// italics. A short o, a long output and the value FILE give \fB\-o\fR, \fB\-\-output\fR
// \fIFILE\fR.
QString OptionTag(const CliOptionEntry& o)
{
    QStringList names;
    if (o.shortName)
        names << QStringLiteral("\\fB\\-%1\\fR").arg(QLatin1Char(o.shortName));
    names << QStringLiteral("\\fB%1\\fR").arg(Roff(QStringLiteral("--") + QLatin1String(o.longName)));
    QString tag = names.join(QStringLiteral(", "));
    if (o.valueName)
        tag += QStringLiteral(" \\fI%1\\fR").arg(QLatin1String(o.valueName));
    return tag;
}

// The sections come in the usual order of a manual page. Commands, options and exit statuses are
// drawn from their tables; the description, files and examples are fixed text.
QString ManPage()
{
    QString m;
    m += QStringLiteral(".TH LUMARO\\-CLI 1 \"\" \"lumaro %1\" \"User Commands\"\n").arg(CliVersion());
    // Option names are never hyphenated across lines.
    m += QStringLiteral(".nh\n");
    m += QStringLiteral(".SH NAME\nlumaro\\-cli \\- service and configuration of QOR single\\-gas detectors\n");
    m += QStringLiteral(".SH SYNOPSIS\n.B lumaro\\-cli\n%1 \\fICOMMAND\\fR [\\fIARGUMENTS\\fR] [\\fIOPTIONS\\fR]\n")
             .arg(Roff(CliGlobalSynopsis()));
    // This text is roff already and does not pass through Roff(), so a new hyphen or backslash in
    // it must be escaped by hand.
    m += QStringLiteral(
        ".SH DESCRIPTION\n"
        "\\fBlumaro\\-cli\\fR talks to a QOR detector through its infrared cradle (a CP210x USB\\-to\\-UART bridge "
        "at 115200 baud, 8N1) with the same link code as the window \\fBlumaro\\fR(1). Without \\fB\\-\\-port\\fR "
        "or \\fB\\-\\-simulate\\fR the attached CP210x bridges are searched and tried in order.\n"
        ".PP\n"
        "Results go to standard output; progress, questions and notes go to standard error, so that the output "
        "of \\fB\\-\\-json\\fR is one JSON document (\\fBgas\\-log\\fR: one a line). Every error line starts with "
        "\\(lqlumaro\\-cli: \\(rq. Every option with a value is taken as \\fB\\-\\-option\\fR \\fIVALUE\\fR and as "
        "\\fB\\-\\-option\\fR=\\fIVALUE\\fR; a word after \\fB\\-\\-\\fR is never an option.\n");
    m += QStringLiteral(".SH COMMANDS\n");
    for (const CliCommandEntry& c : CliCommandTable()) {
        // Relies on the synopsis beginning with the command word, which is cut off here so that
        // the word alone can be set in bold.
        const QString tail = CliCommandSynopsis(c).mid(int(qstrlen(c.word)));
        m += QStringLiteral(".TP\n\\fB%1\\fR%2\n").arg(Roff(QLatin1String(c.word)), Roff(tail));
        // The summary is the first paragraph under the tag; .IP opens the next one at the same
        // indent for the longer help.
        m += Roff(QLatin1String(c.summary)) + QStringLiteral("\n.IP\n") + RoffParagraphs(QLatin1String(c.help));
    }
    m += QStringLiteral(".SH OPTIONS\n");
    for (const CliOptionEntry& o : CliOptionTable()) {
        m += QStringLiteral(".TP\n") + OptionTag(o) + QLatin1Char('\n') + Roff(QLatin1String(o.summary));
        // Global options go with no particular command, so they get no list of takers.
        if (!o.global)
            m += QStringLiteral(" Taken by %1.").arg(Roff(CliCommandsTaking(o.id)));
        m += QLatin1Char('\n');
    }
    m += QStringLiteral(".SH EXIT STATUS\n");
    for (const CliExitStatus& s : CliExitStatusTable())
        m += QStringLiteral(".TP\n.B %1\n%2\n").arg(s.status).arg(Roff(QLatin1String(s.meaning)));
    m += QStringLiteral(
        ".SH FILES\n"
        ".TP\n\\fILUMARO.INI\\fR, \\fILanguage/\\fR\n"
        "In the current folder: the settings and the language files. The language chosen there gives the texts "
        "and the code page of the CSV files; without them the built\\-in English texts are used.\n");
    // Between .nf and .fi roff keeps the line breaks, so each example stays on its own line.
    m += QStringLiteral(
        ".SH EXAMPLES\n"
        ".nf\n"
        "lumaro\\-cli \\-\\-simulate read \\-\\-json\n"
        "lumaro\\-cli event\\-log \\-o events.csv\n"
        "lumaro\\-cli \\-\\-port /dev/ttyUSB0 upgrade new.img\n"
        "lumaro\\-cli gas\\-log \\-\\-seconds=60 \\-o \\- > run.csv\n"
        ".fi\n");
    m += QStringLiteral(".SH SEE ALSO\n\\fBlumaro\\fR(1)\n");
    return m;
}

QStringList CommandWords()
{
    QStringList words;
    for (const CliCommandEntry& c : CliCommandTable())
        words << QLatin1String(c.word);
    return words;
}

// The names with their dashes, the short one first if there is one. Both scripts use these words
// as they are, without the roff escapes of OptionTag().
QStringList OptionWords(const CliOptionEntry& o)
{
    QStringList words;
    if (o.shortName)
        words << QStringLiteral("-%1").arg(QLatin1Char(o.shortName));
    words << QStringLiteral("--") + QLatin1String(o.longName);
    return words;
}

// Every name of the options in the set (the global ones with all).
QStringList OptionWords(CliOptionSet options, bool withGlobal)
{
    // Walks the table, not the set, so the words come in table order and an option that is both
    // global and in the set appears once.
    QStringList words;
    for (const CliOptionEntry& o : CliOptionTable())
        if ((options & OptionBit(o.id)) || (withGlobal && o.global))
            words << OptionWords(o);
    return words;
}

// The names of the options whose value is of this kind ("PATH", "FILE", "N").
QStringList OptionsWithValue(const char* valueName)
{
    // Compares the whole value name, so an option whose value is called something else is in none
    // of the lists asked for here.
    QStringList words;
    for (const CliOptionEntry& o : CliOptionTable())
        if (o.valueName && qstrcmp(o.valueName, valueName) == 0)
            words << OptionWords(o);
    return words;
}

// The bash script needs these to step over an option's value while it looks for the command word.
QStringList OptionsWithAnyValue()
{
    QStringList words;
    for (const CliOptionEntry& o : CliOptionTable())
        if (o.valueName)
            words << OptionWords(o);
    return words;
}

// What a command's operand is completed with.
enum class OperandKind { None, Choices, Commands, Files };

// Reads the kind from the operand text of the table. A bar is looked for first, so A|B gives the
// choices A and B even if one of them contains FILE or COMMAND. The list behind choices is written
// only in that case and is otherwise left as it was.
OperandKind KindOf(const CliCommandEntry& c, QStringList* choices)
{
    const QString operands = QLatin1String(c.operands);
    if (operands.contains(QLatin1Char('|'))) {
        *choices = operands.split(QLatin1Char('|'));
        return OperandKind::Choices;
    }
    if (operands.contains(QLatin1String("COMMAND")))
        return OperandKind::Commands;
    if (operands.contains(QLatin1String("FILE")))
        return OperandKind::Files;
    return OperandKind::None;
}

// Writes a function that first completes the value of the option before the cursor, then finds the
// command word, and then offers options, files or words to suit it.
QString BashCompletion()
{
    QString cases;
    for (const CliCommandEntry& c : CliCommandTable()) {
        // The --json option is tied to hasResult, as in the parser's check, so its bit is added to
        // the command's own mask.
        const CliOptionSet own = c.options | (c.hasResult ? OptionBit(CliOption::Json) : 0);
        QStringList choices;
        QString operands;
        // The shell variables set here steer the end of the script: words holds a fixed list,
        // files=1 asks for file names, and neither leaves nothing to offer for an operand.
        switch (KindOf(c, &choices)) {
        case OperandKind::Choices: operands = QStringLiteral("words=\"%1\"").arg(choices.join(QLatin1Char(' '))); break;
        case OperandKind::Commands: operands = QStringLiteral("words=\"%1\"").arg(CommandWords().join(QLatin1Char(' '))); break;
        case OperandKind::Files: operands = QStringLiteral("files=1"); break;
        case OperandKind::None: break;
        }
        // One branch of the shell's case, which replaces the default options: the word, its
        // options with the global ones, and the operand setting if there is one.
        cases += QStringLiteral("        %1) options=\"%2\"%3 ;;\n")
                     .arg(QLatin1String(c.word), OptionWords(own, true).join(QLatin1Char(' ')),
                          operands.isEmpty() ? QString() : QStringLiteral("; ") + operands);
    }
    // Offered as long as no known command word has been found on the line.
    QStringList globals;
    for (const CliOptionEntry& o : CliOptionTable())
        if (o.global)
            globals << OptionWords(o);
    // In the loop the pattern for options with a value must stand before -*, or the value would be
    // taken for the command. With --port /dev/ttyUSB0 read, i steps from 1 over the path to 3 and
    // finds read. All seven texts go into one arg() call, which does not search inserted text for
    // further place markers.
    return QStringLiteral(
               "# bash completion for lumaro-cli, written from its command table\n"
               "_lumaro_cli()\n"
               "{\n"
               "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
               "    case $prev in\n"
               "        %1) COMPREPLY=($(compgen -f -- \"${cur:-/dev/}\")); return ;;\n"
               "        %2) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
               "        %3) return ;;\n"
               "    esac\n"
               "    local i command=\n"
               "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
               "        case ${COMP_WORDS[i]} in\n"
               "            %4) ((i++)) ;;\n"
               "            -*) ;;\n"
               "            *) command=${COMP_WORDS[i]}; break ;;\n"
               "        esac\n"
               "    done\n"
               "    local options=\"%5\" words= files=\n"
               "    case $command in\n"
               "        '') words=\"%6\" ;;\n"
               "%7"
               "    esac\n"
               "    if [[ $cur == -* ]]; then\n"
               "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
               "    elif [[ -n $files ]]; then\n"
               "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
               "    else\n"
               "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
               "    fi\n"
               "}\n"
               "complete -F _lumaro_cli lumaro-cli\n")
        .arg(OptionsWithValue("PATH").join(QLatin1Char('|')), OptionsWithValue("FILE").join(QLatin1Char('|')),
             OptionsWithValue("N").join(QLatin1Char('|')), OptionsWithAnyValue().join(QLatin1Char('|')),
             globals.join(QLatin1Char(' ')), CommandWords().join(QLatin1Char(' ')), cases);
}

// A description inside single quotes, with the brackets that would end an
// option's explanation and the colons that would end a command's escaped.
QString ZshText(QString text)
{
    // Backslashes are doubled first; done later, this would also double the ones added below.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added and the string opened again.
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    text.replace(QLatin1Char('['), QStringLiteral("\\["));
    text.replace(QLatin1Char(']'), QStringLiteral("\\]"));
    text.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return text;
}

// The _arguments words of the options in the set, one each.
QStringList ZshOptionWords(CliOptionSet options)
{
    QStringList words;
    for (const CliOptionEntry& o : CliOptionTable()) {
        if (!(options & OptionBit(o.id)))
            continue;
        // The options it excludes: its other name and the rest of its group.
        QStringList excluded = OptionWords(o);
        // Group 0 means no group, as in the parser's check; without that test all ungrouped
        // options would exclude one another.
        for (const CliOptionEntry& other : CliOptionTable())
            if (o.group != 0 && other.group == o.group && other.id != o.id)
                excluded << OptionWords(other);
        QString action;
        // A value gets a message and an action after colons. For N the action stays empty, so zsh
        // shows the message but offers no words; other values are completed as file names.
        if (o.valueName)
            action = QStringLiteral(":%1:%2").arg(QString::fromLatin1(o.valueName).toLower(),
                                                 qstrcmp(o.valueName, "N") == 0 ? QString() : QStringLiteral("_files"));
        for (const QString& name : OptionWords(o)) {
            // "-o+" and "--output=": the value in the same word or the next.
            const QString spelled = !o.valueName ? name : name.size() == 2 ? name + QLatin1Char('+') : name + QLatin1Char('=');
            // A short o, a long output and the value FILE give two words, '(-o
            // --output)-o+[...]:file:_files' and '(-o --output)--output=[...]:file:_files'. The
            // list in parentheses stops zsh from offering those names once this one is on the
            // line.
            words << QStringLiteral("'(%1)%2[%3]%4'")
                         .arg(excluded.join(QLatin1Char(' ')), spelled, ZshText(QLatin1String(o.summary)), action);
        }
    }
    return words;
}

// The words of one _arguments call, each on its own line.
QString ZshArguments(const QString& flags, const QStringList& words, const QString& indent)
{
    // The backslash before each line break carries the shell command on. The last word gets none,
    // so the caller can end the command or add its own ;; after it.
    return QStringLiteral("_arguments %1 \\\n%2%3").arg(flags, indent, words.join(QStringLiteral(" \\\n") + indent));
}

// Writes a function with two levels: an outer _arguments call handles the global options and the
// command word, and a case on that word runs an inner call for the command's own options and
// operand.
QString ZshCompletion()
{
    QString commands;
    // _describe splits each entry at its first plain colon into word and description, which is why
    // ZshText() escapes the colons of the summary.
    for (const CliCommandEntry& c : CliCommandTable())
        commands += QStringLiteral("        '%1:%2'\n").arg(QLatin1String(c.word), ZshText(QLatin1String(c.summary)));
    // Before the command is known nothing tells whether it has a result, so --json is kept out
    // here and added to the commands with hasResult below.
    CliOptionSet globals = 0;
    for (const CliOptionEntry& o : CliOptionTable())
        if (o.global && o.id != CliOption::Json)
            globals |= OptionBit(o.id);
    QString cases;
    for (const CliCommandEntry& c : CliCommandTable()) {
        QStringList words = ZshOptionWords(c.options | (c.hasResult ? OptionBit(CliOption::Json) : 0));
        QStringList choices;
        // The leading 1 stands for the first operand after the command word.
        switch (KindOf(c, &choices)) {
        case OperandKind::Choices: words << QStringLiteral("'1:operand:(%1)'").arg(choices.join(QLatin1Char(' '))); break;
        case OperandKind::Commands: words << QStringLiteral("'1:command:(%1)'").arg(CommandWords().join(QLatin1Char(' '))); break;
        case OperandKind::Files: words << QStringLiteral("'1:file:_files'"); break;
        case OperandKind::None: break;
        }
        // A command with neither options nor an operand to complete gets no branch, since its
        // _arguments call would have no words.
        if (words.isEmpty())
            continue;
        cases += QStringLiteral("        %1)\n            %2 ;;\n")
                     .arg(QLatin1String(c.word), ZshArguments(QStringLiteral("-s"), words, QStringLiteral("                ")));
    }
    // The arrow actions make _arguments set state and leave the completing to the case after it.
    // The two colons in *:: cut words down to the command and what follows, so $words[1] there is
    // the command itself.
    QStringList top = ZshOptionWords(globals);
    top << QStringLiteral("'1:command:->command'") << QStringLiteral("'*::argument:->argument'");
    return QStringLiteral(
               "#compdef lumaro-cli\n"
               "# zsh completion for lumaro-cli, written from its command table\n"
               "_lumaro_cli() {\n"
               "    local curcontext=$curcontext state line\n"
               "    local -a commands\n"
               "    commands=(\n"
               "%1"
               "    )\n"
               "    %2\n"
               "    case $state in\n"
               "    command) _describe command commands ;;\n"
               "    argument)\n"
               "        case $words[1] in\n"
               "%3"
               "        esac ;;\n"
               "    esac\n"
               "}\n"
               "_lumaro_cli \"$@\"\n")
        .arg(commands, ZshArguments(QStringLiteral("-C -s"), top, QStringLiteral("        ")), cases);
}

}  // namespace

// The kind is matched exactly, in lower case. Another name gives a null string, by which the
// caller can tell that there is no such document.
QString CliDocument(const QString& kind)
{
    if (kind == QLatin1String("man"))
        return ManPage();
    if (kind == QLatin1String("bash"))
        return BashCompletion();
    if (kind == QLatin1String("zsh"))
        return ZshCompletion();
    return {};
}
