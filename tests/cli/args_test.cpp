// The command line of lumaro-cli.
#include <gtest/gtest.h>

#include <QFile>

#include "CliArgs.h"
#include "CliHelp.h"
#include "CliTable.h"

// Each row goes through ParseCliArgs alone; no command runs and no port is opened here. The rows
// put options before, after and on both sides of the command word, which must make no difference
// to the result.
TEST(CliArgs, AcceptedCommandLines)
{
    struct Case {
        QStringList argv;
        CliCommand command;
        QString port;
        bool simulate;
        bool json;
    };
    // An empty port stands for an option that was not given. QString treats a null and an empty
    // string as equal, so the comparison holds whichever of the two the parser leaves in portPath.
    const Case cases[] = {
        {{"ports"}, CliCommand::Ports, "", false, false},
        {{"info"}, CliCommand::Info, "", false, false},
        {{"--simulate", "read"}, CliCommand::Read, "", true, false},
        {{"read", "--json", "--simulate"}, CliCommand::Read, "", true, true},
        {{"--port", "/dev/ttyUSB0", "info", "--json"}, CliCommand::Info, "/dev/ttyUSB0", false, true},
        {{"--port=/dev/pts/7", "read"}, CliCommand::Read, "/dev/pts/7", false, false},
        // A path that starts with a dash is still the option's value.
        {{"--port", "-odd", "ports"}, CliCommand::Ports, "-odd", false, false},
        {{"--simulate", "event-log"}, CliCommand::EventLog, "", true, false},
        {{"status-log", "--json"}, CliCommand::StatusLog, "", false, true},
        {{"eeprom", "-o", "dump.csv"}, CliCommand::Eeprom, "", false, false},
    };
    for (const Case& c : cases) {
        // The trace adds the joined command line to a failure inside this pass of the loop;
        // without it a failed check would not say which row it belongs to.
        SCOPED_TRACE(c.argv.join(' ').toStdString());
        const CliArgs a = ParseCliArgs(c.argv);
        EXPECT_TRUE(a.error.isEmpty()) << a.error.toStdString();
        EXPECT_EQ(a.command, c.command);
        EXPECT_EQ(a.portPath, c.port);
        EXPECT_EQ(a.simulate, c.simulate);
        EXPECT_EQ(a.json, c.json);
        EXPECT_FALSE(a.help);
    }
    // The file name after -o is taken whatever it looks like.
    EXPECT_EQ(ParseCliArgs({"--output", "-x.csv", "event-log"}).outputPath, "-x.csv");
}

// Parsing only records whether --yes was given. "hibernate" without it is a valid command line
// with yes false, so code that needs the confirmation has to look at the flag after the parse.
TEST(CliArgs, ServiceCommandsAndTheirOperands)
{
    struct Case {
        QStringList argv;
        CliCommand command;
        QString operand;
        bool yes;
    };
    // An operand is one element of argv, so "ACME GAS" stays whole with its space. After "--"
    // nothing is read as an option any more, which is how "-X-" can be given as a logo text.
    const Case cases[] = {
        {{"hibernate"}, CliCommand::Hibernate, "", false},
        {{"hibernate", "--yes"}, CliCommand::Hibernate, "", true},
        {{"--yes", "reset-logs"}, CliCommand::ResetLogs, "", true},
        {{"turn-off"}, CliCommand::TurnOff, "", false},
        {{"calibrate-start"}, CliCommand::CalibrateStart, "", false},
        {{"test-output", "rled"}, CliCommand::TestOutput, "rled", false},
        {{"logo", "ACME GAS"}, CliCommand::Logo, "ACME GAS", false},
        {{"logo", "--", "-X-"}, CliCommand::Logo, "-X-", false},
        {{"configure", "unit.bin", "--simulate"}, CliCommand::Configure, "unit.bin", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.join(' ').toStdString());
        const CliArgs a = ParseCliArgs(c.argv);
        EXPECT_TRUE(a.error.isEmpty()) << a.error.toStdString();
        EXPECT_EQ(a.command, c.command);
        EXPECT_EQ(a.operand, c.operand);
        EXPECT_EQ(a.yes, c.yes);
    }
    // Too few and too many operands are both errors: logo, configure and test-output need theirs,
    // logo takes no second one, and turn-off and hibernate take none. "yes" without its dashes is
    // therefore a surplus operand and does not count as the confirmation.
    for (const QStringList& argv : {QStringList{"logo"}, QStringList{"configure"}, QStringList{"test-output"},
                                    QStringList{"logo", "A", "B"}, QStringList{"turn-off", "now"},
                                    QStringList{"hibernate", "yes"}}) {
        SCOPED_TRACE(argv.join(' ').toStdString());
        EXPECT_FALSE(ParseCliArgs(argv).error.isEmpty());
    }
}

// Checks only that an error is set and that the refusal is not turned into a request for help. The
// exact wording for several of these faults is checked in TheErrorNamesTheFault.
TEST(CliArgs, RefusedCommandLines)
{
    // An empty value is refused in both spellings, "--port=" and "--port" followed by an empty
    // word. A repeated option is refused even when its spellings differ, as with -o and --output,
    // instead of the last one winning. "-port" with a single dash does not pass for --port, and an
    // option that exists is still refused with a command that does not take it, as -o is with
    // read.
    const QStringList cases[] = {
        {},
        {"--json"},
        {"frobnicate"},
        {"info", "read"},
        {"--port"},
        {"--port=", "info"},
        {"--port", "", "info"},
        {"--port", "a", "--port", "b", "info"},
        {"--port", "/dev/ttyS0", "--simulate", "info"},
        {"--verbose", "info"},
        {"-port", "/dev/ttyS0", "info"},
        {"event-log", "-o"},
        {"event-log", "-o", ""},
        {"event-log", "-o", "a", "--output", "b"},
        {"read", "-o", "x.csv"},
    };
    for (const QStringList& argv : cases) {
        SCOPED_TRACE(argv.join(' ').toStdString());
        const CliArgs a = ParseCliArgs(argv);
        EXPECT_FALSE(a.error.isEmpty());
        EXPECT_FALSE(a.help);
    }
}

// A request for help must survive faults on either side of it, so the parser cannot simply stop at
// the first one. In "--bogus upgrade -h" it still has to reach both the command word and the -h
// behind the unknown option.
TEST(CliArgs, HelpWinsOverOtherErrorsAndNamesItsCommand)
{
    // The topic is set only from a known command word: "-h frobnicate" gives general help with an
    // empty topic, while "help frobnicate" is an error (see TheErrorNamesTheFault). In the third
    // row x is the value of --port and so no topic. "-qh" shows that one-letter options without a
    // value can share a dash, and the clash of --zero and --span goes unreported because help was
    // asked for.
    const std::pair<QStringList, QString> cases[] = {
        {{"--help"}, ""},
        {{"-h", "frobnicate"}, ""},
        {{"--simulate", "--port", "x", "--help"}, ""},
        {{"info", "--help"}, "info"},
        {{"--bogus", "upgrade", "-h"}, "upgrade"},
        {{"help"}, ""},
        {{"help", "gas-log"}, "gas-log"},
        {{"help", "read", "--help"}, "read"},
        {{"-qh", "calibrate", "--zero", "--span"}, "calibrate"},
    };
    for (const auto& [argv, topic] : cases) {
        SCOPED_TRACE(argv.join(' ').toStdString());
        const CliArgs a = ParseCliArgs(argv);
        EXPECT_TRUE(a.help);
        // The command becomes Help even for "info --help"; info is kept only in helpTopic, so code
        // that goes by the command cannot start it by mistake.
        EXPECT_EQ(a.command, CliCommand::Help);
        EXPECT_EQ(a.helpTopic, topic);
        EXPECT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    }
    EXPECT_TRUE(CliUsage().startsWith("Usage: lumaro-cli"));
    // Version likewise wins over a command and an unknown option that follow it, and can be asked
    // for as an option or as a command word.
    for (const QStringList& argv : {QStringList{"--version"}, QStringList{"-V", "read", "--bogus"}, QStringList{"version"}}) {
        SCOPED_TRACE(argv.join(' ').toStdString());
        const CliArgs a = ParseCliArgs(argv);
        EXPECT_EQ(a.command, CliCommand::Version);
        EXPECT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    }
}

// Every option with a value is taken as "--opt VALUE" and "--opt=VALUE", the
// one-letter ones also as "-o VALUE" and "-oVALUE"; "-" is a value like any.
TEST(CliArgs, OptionValuesInEverySpelling)
{
    // Zero seconds means that the option was not given. That is unambiguous because a given value
    // of 0 is refused, as GasLogAndCalibrateOptions checks.
    struct Case {
        QStringList argv;
        QString port;
        QString output;
        int seconds;
    };
    // The word after an option that needs a value is taken without a look at its form, so "--port
    // --simulate info" names a port called --simulate. In the joined long form only the first "="
    // separates: "--output=a=b.csv" gives a=b.csv.
    const Case cases[] = {
        {{"--port", "/dev/ttyUSB0", "info"}, "/dev/ttyUSB0", "", 0},
        {{"--port=/dev/ttyUSB0", "info"}, "/dev/ttyUSB0", "", 0},
        {{"gas-log", "--output", "a.csv"}, "", "a.csv", 0},
        {{"gas-log", "--output=a.csv"}, "", "a.csv", 0},
        {{"gas-log", "-o", "a.csv"}, "", "a.csv", 0},
        {{"gas-log", "-oa.csv"}, "", "a.csv", 0},
        {{"gas-log", "-o", "-"}, "", "-", 0},
        {{"gas-log", "-o-"}, "", "-", 0},
        {{"gas-log", "--output=-"}, "", "-", 0},
        {{"gas-log", "--seconds", "60"}, "", "", 60},
        {{"gas-log", "--seconds=60"}, "", "", 60},
        // A value that looks like an option or holds "=" is the value.
        {{"--port", "--simulate", "info"}, "--simulate", "", 0},
        {{"event-log", "--output=a=b.csv"}, "", "a=b.csv", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.join(' ').toStdString());
        const CliArgs a = ParseCliArgs(c.argv);
        EXPECT_TRUE(a.error.isEmpty()) << a.error.toStdString();
        EXPECT_EQ(a.portPath, c.port);
        EXPECT_EQ(a.outputPath, c.output);
        EXPECT_EQ(a.seconds, c.seconds);
    }
    EXPECT_TRUE(ParseCliArgs({"-q", "read"}).quiet);
    EXPECT_TRUE(ParseCliArgs({"read", "--quiet"}).quiet);
    EXPECT_FALSE(ParseCliArgs({"read"}).quiet);
}

// The first fault of a command line, in the words the user reads.
TEST(CliArgs, TheErrorNamesTheFault)
{
    // A value that is absent and one that is empty are different faults: "--port" as the last word
    // is reported as missing, "--port=" as needing a device path. Options are named as the user
    // typed them, so the read row says -o and not --output. The last row is refused only because
    // "-" sends the output file to the same stream as the JSON.
    const std::pair<QStringList, const char*> cases[] = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command frobnicate"},
        {{"--verbose", "info"}, "unknown option --verbose"},
        {{"-x", "info"}, "unknown option -x"},
        {{"info", "--port"}, "missing value after '--port'"},
        {{"--port=", "info"}, "--port needs a device path"},
        {{"upgrade"}, "upgrade needs one image file"},
        {{"info", "read"}, "too many arguments for info: read"},
        {{"read", "-o", "x.csv"}, "-o belongs to event-log, status-log, eeprom, gas-log and certificate"},
        {{"info", "--yes"}, "--yes belongs to hibernate, reset-logs, upgrade and restore"},
        {{"gas-log", "--seconds", "1", "--seconds=2"}, "--seconds may be given only once"},
        {{"--simulate", "--port", "x", "info"}, "--simulate and --port exclude each other"},
        {{"calibrate", "--zero", "--span"}, "--zero and --span exclude each other"},
        {{"help", "--json"}, "help has no result to print as JSON"},
        {{"help", "frobnicate"}, "unknown command frobnicate"},
        {{"gas-log", "--json", "-o", "-"}, "--json and -o - would both write to standard output"},
    };
    for (const auto& [argv, error] : cases) {
        SCOPED_TRACE(argv.join(' ').toStdString());
        const CliArgs a = ParseCliArgs(argv);
        // One side is a std::string, so this compares the characters with the expected literal and
        // not two pointers.
        EXPECT_EQ(a.error.toStdString(), error);
        EXPECT_FALSE(a.help);
    }
    // The escape byte 0x1b must come out as the four visible characters \x1b; printed raw, it
    // would let an argument send control sequences to the user's terminal. The second argument is
    // the command the hint points to, and an empty one leaves plain "lumaro-cli help".
    EXPECT_EQ(CliUsageErrorLine("unknown option --x\x1b[2J", "read"),
              "lumaro-cli: unknown option --x\\x1b[2J; see lumaro-cli help read");
    EXPECT_EQ(CliUsageErrorLine("no command given", ""), "lumaro-cli: no command given; see lumaro-cli help");
}

// The table is the one source of the parser, the help and the documents:
// every command has a row with its work, every row its help, and the help
// names every option the command takes.
TEST(CliTable, EveryCommandHasARowAndAHelp)
{
    // Walks the enumerators by number, from the one after None up to and including Version. This
    // relies on their values having no gaps and on Version being the last; a command added behind
    // it would not be visited.
    for (int i = int(CliCommand::None) + 1; i <= int(CliCommand::Version); ++i) {
        const CliCommandEntry* c = FindCliCommand(CliCommand(i));
        // Has to be an ASSERT, since the lines below dereference the row.
        ASSERT_NE(c, nullptr) << i;
        SCOPED_TRACE(c->word);
        // Compares the pointers: looking up the word must lead back to this very row. Two commands
        // sharing a word would fail here, because the word can lead to only one of them.
        EXPECT_EQ(FindCliCommand(QString::fromLatin1(c->word)), c);
        EXPECT_NE(c->run, nullptr);
        EXPECT_LE(c->minOperands, c->maxOperands);
        if (c->minOperands > 0) {
            EXPECT_NE(c->operandWhat, nullptr);
        }
        const QString help = CliCommandHelp(*c);
        // 79 characters keep a line within a terminal of 80 columns without wrapping.
        for (const QString& line : help.split('\n'))
            EXPECT_LE(line.size(), 79) << line.toStdString();
        // The command's options are a bit mask with one bit for each option id. The check goes one
        // way: an option that the command takes must be in its help, but other text in the help is
        // not searched for options it does not take. Only --json, tied to hasResult below, is
        // checked both ways.
        for (const CliOptionEntry& o : CliOptionTable()) {
            if (c->options & OptionBit(o.id)) {
                EXPECT_TRUE(help.contains(CliOptionNames(o))) << o.longName;
            }
        }
        EXPECT_EQ(help.contains("--json"), c->hasResult);
        // The line break and two spaces in front and the space behind tie the match to a line that
        // starts with the word. Searching for the bare word, info would already be found inside
        // image-info.
        EXPECT_TRUE(CliUsage().contains(QStringLiteral("\n  %1 ").arg(QLatin1String(c->word))));
    }
    for (const QString& line : CliUsage().split('\n'))
        EXPECT_LE(line.size(), 79) << line.toStdString();
}

// The README's table of exit statuses says what the program's own says.
TEST(CliTable, TheReadmeListsTheExitStatuses)
{
    // LUMARO_SOURCE_DIR must be defined by the build as a string literal, because the compiler
    // joins it to the file name.
    QFile readme(QStringLiteral(LUMARO_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // Looks for the whole table row, line breaks included, so a changed status, meaning or spacing
    // on either side fails. The file is read without newline translation, so a README saved with
    // CRLF line ends would not match.
    for (const CliExitStatus& s : CliExitStatusTable())
        EXPECT_TRUE(text.contains(QStringLiteral("\n| %1 | %2 |\n").arg(s.status).arg(QLatin1String(s.meaning))))
            << s.status;
}

TEST(CliArgs, FirmwareCommandsTakeOneFile)
{
    struct Case {
        QStringList argv;
        CliCommand command;
        QString file;
        bool yes;
    };
    // The test creates none of these files, so the rows also hold the parser to accepting a name
    // without looking for the file. A path with a space is one operand, and a name with a leading
    // dash needs "--" before it.
    const Case accepted[] = {
        {{"upgrade", "new.img"}, CliCommand::Upgrade, "new.img", false},
        {{"--simulate", "upgrade", "new.img", "--yes"}, CliCommand::Upgrade, "new.img", true},
        {{"--yes", "upgrade", "/tmp/a b.img"}, CliCommand::Upgrade, "/tmp/a b.img", true},
        {{"image-info", "x.img"}, CliCommand::ImageInfo, "x.img", false},
        {{"image-info", "--", "-x.img"}, CliCommand::ImageInfo, "-x.img", false},
    };
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.argv.join(' ').toStdString());
        const CliArgs a = ParseCliArgs(c.argv);
        EXPECT_TRUE(a.error.isEmpty()) << a.error.toStdString();
        EXPECT_EQ(a.command, c.command);
        EXPECT_EQ(a.operand, c.file);
        EXPECT_EQ(a.yes, c.yes);
    }
    // The empty name counts as one operand and must be refused all the same. --yes is an error
    // with info and image-info, which do not take it, and on its own because no command is given.
    const QStringList refused[] = {
        {"upgrade"}, {"upgrade", "a.img", "b.img"}, {"image-info"}, {"upgrade", ""},
        {"info", "--yes"}, {"image-info", "x.img", "--yes"}, {"read", "x.img"}, {"--yes"},
    };
    for (const QStringList& argv : refused) {
        SCOPED_TRACE(argv.join(' ').toStdString());
        EXPECT_FALSE(ParseCliArgs(argv).error.isEmpty());
    }
}

// The two switches for leaving out a column are independent: --no-battery must not set
// noTemperature. A calibrate without --zero or --span means the full calibration.
TEST(CliArgs, GasLogAndCalibrateOptions)
{
    CliArgs a = ParseCliArgs({"gas-log", "--seconds", "30", "-o", "x.csv", "--no-battery"});
    EXPECT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    EXPECT_EQ(a.command, CliCommand::GasLog);
    EXPECT_EQ(a.seconds, 30);
    EXPECT_EQ(a.outputPath, QStringLiteral("x.csv"));
    EXPECT_TRUE(a.noBattery);
    EXPECT_FALSE(a.noTemperature);
    a = ParseCliArgs({"--simulate", "calibrate", "--zero"});
    EXPECT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    EXPECT_EQ(a.command, CliCommand::Calibrate);
    EXPECT_EQ(a.calibration, CliCalibration::Zero);
    EXPECT_EQ(ParseCliArgs({"calibrate"}).calibration, CliCalibration::Full);
    // The longest run is 31 days; beyond it (also beyond the range of an int)
    // the run is refused instead of ending at once.
    EXPECT_EQ(ParseCliArgs({"gas-log", "--seconds=2678400"}).seconds, 2678400);
    // 31 days of 86400 seconds are 2678400, so this is the first value past the limit.
    const CliArgs tooLong = ParseCliArgs({"gas-log", "--seconds", "2678401"});
    EXPECT_EQ(tooLong.error.toStdString(), "--seconds needs a whole number of seconds from 1 to 2678400 (31 days)");

    // 2200000000 lies above 2147483647, the largest 32-bit int, and 99999999999999 is far beyond
    // even an unsigned one; both must be refused and not wrap round into a number that looks
    // valid. "-5" is the value of --seconds, not an option, and is below the smallest value of 1.
    const QStringList refused[] = {
        {"gas-log", "--seconds", "0"}, {"gas-log", "--seconds", "ten"}, {"gas-log", "--seconds"},
        {"gas-log", "--seconds", "2200000000"}, {"gas-log", "--seconds=99999999999999"}, {"gas-log", "--seconds", "-5"},
        {"gas-log", "-o"},             {"info", "--no-battery"},          {"gas-log", "--span"},
        {"calibrate", "--zero", "--span"}, {"calibrate", "-o", "x.csv"},
    };
    for (const QStringList& argv : refused) {
        SCOPED_TRACE(argv.join(' ').toStdString());
        EXPECT_FALSE(ParseCliArgs(argv).error.isEmpty());
    }
}

// The lot number loses the blanks around it before it is stored. An expiry date that was not given
// stays an invalid QDate, so callers have to test isValid() before they use it. The limit uses 0
// for "not given", which no user can enter because --limit 0 is refused below.
TEST(CliArgs, BumpAndTheCylinderOptions)
{
    CliArgs a = ParseCliArgs({"bump", "--limit", "30", "--lot", " L-2291 ", "--expiry=2026-03-31"});
    EXPECT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    EXPECT_EQ(a.command, CliCommand::Bump);
    EXPECT_EQ(a.limitSeconds, 30);
    EXPECT_EQ(a.lot, QStringLiteral("L-2291"));
    EXPECT_EQ(a.expiry, QDate(2026, 3, 31));
    EXPECT_FALSE(a.expiredGasOk);
    a = ParseCliArgs({"calibrate", "--span", "--expired-gas-ok"});
    EXPECT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    EXPECT_TRUE(a.expiredGasOk);
    EXPECT_FALSE(a.expiry.isValid());
    EXPECT_EQ(ParseCliArgs({"bump"}).limitSeconds, 0);  // the settings file's

    // The rows sit just outside each rule: 3601 is one past the longest limit and 33 characters
    // one past the longest lot number. 2026-02-30 has the right form but is no day of the
    // calendar, while 31.03.2026 is a real day in the wrong form. The line break in the lot stands
    // between two letters, where trimming cannot remove it.
    const std::pair<QStringList, const char*> refused[] = {
        {{"bump", "--limit", "0"}, "--limit needs a whole number of seconds from 1 to 3600"},
        {{"bump", "--limit", "3601"}, "--limit needs a whole number of seconds from 1 to 3600"},
        {{"bump", "--expiry", "2026-02-30"}, "--expiry needs a date as YYYY-MM-DD, got: 2026-02-30"},
        {{"calibrate", "--expiry", "31.03.2026"}, "--expiry needs a date as YYYY-MM-DD, got: 31.03.2026"},
        {{"bump", "--lot", "A\nB"}, "--lot takes at most 32 characters and no control characters"},
        {{"bump", "--lot", QString(33, 'x')}, "--lot takes at most 32 characters and no control characters"},
        {{"read", "--lot", "L"}, "--lot belongs to calibrate and bump"},
        {{"gas-log", "--expired-gas-ok"}, "--expired-gas-ok belongs to calibrate and bump"},
        {{"calibrate", "--limit", "5"}, "--limit belongs to bump"},
        {{"bump", "--full"}, "--full belongs to calibrate"},
    };
    for (const auto& [argv, error] : refused) {
        SCOPED_TRACE(argv.join(' ').toStdString());
        EXPECT_EQ(ParseCliArgs(argv).error.toStdString(), error);
    }
}

TEST(CliArgs, ChangeSpanTakesOneValueAsTheDialogDoes)
{
    // Both ends of the range, 0 and 100, are allowed, and leading zeros do not matter: 007.5 is
    // 7.5.
    const std::pair<QStringList, double> accepted[] = {
        {{"change-span", "50.5"}, 50.5}, {{"change-span", "0"}, 0.0}, {{"--simulate", "change-span", "100"}, 100.0},
        {{"change-span", "100.0", "--json"}, 100.0}, {{"change-span", "007.5"}, 7.5}};
    for (const auto& [argv, value] : accepted) {
        SCOPED_TRACE(argv.join(' ').toStdString());
        const CliArgs a = ParseCliArgs(argv);
        EXPECT_TRUE(a.error.isEmpty()) << a.error.toStdString();
        EXPECT_EQ(a.command, CliCommand::ChangeSpan);
        EXPECT_DOUBLE_EQ(a.spanGas, value);
    }
    // 100.1 is just past the range and 5.55 has one decimal too many. "1e1" and ".5" are numbers
    // to a general floating-point parser, which would read 10 and 0.5, so replacing the check with
    // a plain conversion would let them through. The decimal sign is a point, and a comma is
    // refused.
    const QStringList refused[] = {{"change-span"},        {"change-span", "100.1"}, {"change-span", "5.55"},
                                   {"change-span", "abc"}, {"change-span", "1", "2"}, {"change-span", "-5"},
                                   {"change-span", "1e1"}, {"change-span", ".5"},     {"change-span", "1,5"}};
    for (const QStringList& argv : refused) {
        SCOPED_TRACE(argv.join(' ').toStdString());
        EXPECT_FALSE(ParseCliArgs(argv).error.isEmpty());
    }
}
