#include "CliDocs.h"

#include <QStringList>

#include "CliArgs.h"

namespace {

// Text set in roff: backslashes and hyphens escaped, and a line never starts
// with a control character.
QString Roff(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    out.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    out.replace(QStringLiteral("\n."), QStringLiteral("\n\\&."));
    out.replace(QStringLiteral("\n'"), QStringLiteral("\n\\&'"));
    if (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('\'')))
        out.prepend(QStringLiteral("\\&"));
    return out;
}

QStringList OptionNames(const CliOptionWord& o)
{
    return QString::fromLatin1(o.names).split(QStringLiteral(", "));
}

QString ManPage()
{
    QString m;
    m += QStringLiteral(".TH LUMARO\\-CLI 1 \"\" \"lumaro %1\" \"User Commands\"\n").arg(QStringLiteral(LUMARO_VERSION));
    m += QStringLiteral(".SH NAME\nlumaro\\-cli \\- service and configuration of QOR single\\-gas detectors from the command line\n");
    m += QStringLiteral(".SH SYNOPSIS\n.B lumaro\\-cli\n[\\fB\\-\\-port\\fR \\fIPATH\\fR | \\fB\\-\\-simulate\\fR] [\\fB\\-\\-json\\fR] "
                        "\\fICOMMAND\\fR [\\fIARGUMENTS\\fR]\n");
    m += QStringLiteral(
        ".SH DESCRIPTION\n"
        "\\fBlumaro\\-cli\\fR talks to a QOR detector through its infrared cradle (a CP210x USB\\-to\\-UART bridge, "
        "115200 8N1) with the same link code as the window \\fBlumaro\\fR(1). Without \\fB\\-\\-port\\fR or "
        "\\fB\\-\\-simulate\\fR the attached CP210x bridges are searched and tried in order.\n");
    m += QStringLiteral(".SH COMMANDS\n");
    for (const CliCommandWord& c : CliCommandTable()) {
        m += QStringLiteral(".TP\n\\fB%1\\fR").arg(Roff(QLatin1String(c.word)));
        if (*c.synopsis)
            m += QLatin1Char(' ') + Roff(QLatin1String(c.synopsis));
        m += QLatin1Char('\n') + Roff(QLatin1String(c.summary)) + QLatin1Char('\n');
    }
    m += QStringLiteral(".SH OPTIONS\n");
    for (const CliOptionWord& o : CliOptionTable()) {
        QStringList names;
        for (const QString& n : OptionNames(o))
            names << QStringLiteral("\\fB%1\\fR").arg(Roff(n));
        m += QStringLiteral(".TP\n") + names.join(QStringLiteral(", "));
        if (o.argument)
            m += QStringLiteral(" \\fI%1\\fR").arg(Roff(QLatin1String(o.argument)));
        m += QLatin1Char('\n') + Roff(QLatin1String(o.summary));
        if (o.commands)
            m += QStringLiteral(" For: %1.").arg(Roff(QString::fromLatin1(o.commands).replace(QLatin1Char(' '), QStringLiteral(", "))));
        m += QLatin1Char('\n');
    }
    m += QStringLiteral(
        ".SH EXIT STATUS\n"
        ".TP\n0\nSuccess.\n"
        ".TP\n1\nThe operation failed; the reason is on standard error (for example "
        "\\(lqLinkResult 160: the detector did not answer the wake\\-up\\(rq).\n"
        ".TP\n2\nThe command line cannot be used; the usage follows the reason.\n"
        ".PP\n\\fBcalibrate\\fR exits with 0 only when the detector reported the calibration as passed.\n");
    m += QStringLiteral(
        ".SH FILES\n"
        ".TP\n\\fILUMARO.INI\\fR, \\fILanguage/\\fR\n"
        "In the current folder: the settings and the language files. The language chosen there gives the texts and "
        "the code page of the CSV files; without them the built\\-in English texts are used.\n");
    m += QStringLiteral(
        ".SH EXAMPLES\n"
        ".EX\nlumaro\\-cli \\-\\-simulate read \\-\\-json\nlumaro\\-cli event\\-log \\-o events.csv\n"
        "lumaro\\-cli \\-\\-port /dev/ttyUSB0 upgrade new.img\n.EE\n");
    m += QStringLiteral(".SH SEE ALSO\n\\fBlumaro\\fR(1)\n");
    return m;
}

QStringList CommandWords()
{
    QStringList words;
    for (const CliCommandWord& c : CliCommandTable())
        words << QLatin1String(c.word);
    return words;
}

QStringList AllOptionNames()
{
    QStringList names;
    for (const CliOptionWord& o : CliOptionTable())
        names << OptionNames(o);
    return names;
}

// Options that take an argument, and what it is ("PATH", "FILE", "N").
QStringList OptionsWithArgument(const char* argument)
{
    QStringList names;
    for (const CliOptionWord& o : CliOptionTable())
        if (o.argument && qstrcmp(o.argument, argument) == 0)
            names << OptionNames(o);
    return names;
}

// The choices of an operand written as "a|b|c" in a command's synopsis.
QStringList OperandChoices(const CliCommandWord& c)
{
    const QString synopsis = QLatin1String(c.synopsis);
    if (!synopsis.contains(QLatin1Char('|')) || synopsis.startsWith(QLatin1Char('[')))
        return {};
    return synopsis.split(QLatin1Char('|'));
}

QString BashCompletion()
{
    QString choices;
    for (const CliCommandWord& c : CliCommandTable())
        if (const QStringList words = OperandChoices(c); !words.isEmpty())
            choices += QStringLiteral("        %1) COMPREPLY=($(compgen -W \"%2\" -- \"$cur\")); return ;;\n")
                           .arg(QLatin1String(c.word), words.join(QLatin1Char(' ')));
    return QStringLiteral(
               "# bash completion for lumaro-cli, made from its command table\n"
               "_lumaro_cli()\n"
               "{\n"
               "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
               "    case $prev in\n"
               "        %1) COMPREPLY=($(compgen -f -- \"${cur:-/dev/tty}\")); return ;;\n"
               "        %2) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
               "        %3) return ;;\n"
               "%4"
               "    esac\n"
               "    if [[ $cur == -* ]]; then\n"
               "        COMPREPLY=($(compgen -W \"%5\" -- \"$cur\"))\n"
               "        return\n"
               "    fi\n"
               "    local word\n"
               "    for word in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n"
               "        case \" %6 \" in *\" $word \"*) COMPREPLY=($(compgen -f -- \"$cur\")); return ;; esac\n"
               "    done\n"
               "    COMPREPLY=($(compgen -W \"%6\" -- \"$cur\"))\n"
               "}\n"
               "complete -F _lumaro_cli lumaro-cli\n")
        .arg(OptionsWithArgument("PATH").join(QLatin1Char('|')), OptionsWithArgument("FILE").join(QLatin1Char('|')),
             OptionsWithArgument("N").join(QLatin1Char('|')), choices, AllOptionNames().join(QLatin1Char(' ')),
             CommandWords().join(QLatin1Char(' ')));
}

// A description inside single quotes, with the brackets that would end an
// option's explanation escaped.
QString ZshText(QString text)
{
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    text.replace(QLatin1Char('['), QStringLiteral("\\["));
    text.replace(QLatin1Char(']'), QStringLiteral("\\]"));
    return text;
}

QString ZshCompletion()
{
    QString options;
    for (const CliOptionWord& o : CliOptionTable()) {
        QString action;
        if (o.argument)
            action = QStringLiteral(":%1:%2").arg(QString::fromLatin1(o.argument).toLower(),
                                                  qstrcmp(o.argument, "N") == 0 ? QString() : QStringLiteral("_files"));
        for (const QString& n : OptionNames(o))
            options += QStringLiteral("    '%1[%2]%3' \\\n").arg(n, ZshText(QLatin1String(o.summary)), action);
    }
    QString commands;
    for (const CliCommandWord& c : CliCommandTable())
        commands += QStringLiteral("        '%1:%2'\n").arg(QLatin1String(c.word), ZshText(QLatin1String(c.summary)));
    QString choices;
    for (const CliCommandWord& c : CliCommandTable())
        if (const QStringList words = OperandChoices(c); !words.isEmpty())
            choices += QStringLiteral("        %1) _values output %2 ;;\n").arg(QLatin1String(c.word), words.join(QLatin1Char(' ')));
    return QStringLiteral(
               "#compdef lumaro-cli\n"
               "# zsh completion for lumaro-cli, made from its command table\n"
               "_lumaro_cli() {\n"
               "    local -a commands\n"
               "    commands=(\n"
               "%1"
               "    )\n"
               "    _arguments -s \\\n"
               "%2"
               "    '1:command:->command' \\\n"
               "    '*::argument:->argument'\n"
               "    case $state in\n"
               "    command) _describe command commands ;;\n"
               "    argument)\n"
               "        case $words[1] in\n"
               "%3"
               "        *) _files ;;\n"
               "        esac ;;\n"
               "    esac\n"
               "}\n"
               "_lumaro_cli \"$@\"\n")
        .arg(commands, options, choices);
}

}  // namespace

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
