// The habits of lumaro-cli as a command line, each shown by running the
// program against an unpaced simulated detector on a fresh pseudo-terminal:
// its version, the help of each command, options with their values in either
// spelling, results alone on standard output (one clean JSON document with
// --json), progress and notes on standard error unless --quiet, every error
// line starting with "lumaro-cli: ", and usage errors on one line with
// status 2. The manual page and the completions written from the same table
// render and load.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "FirmwareFixture.h"
#include "GlobalUtils.h"
#include "SimDetector.h"
#include "SimOptions.h"

namespace {

// What standard output must hold.
enum class Out {
    Empty,
    Json,       // exactly one JSON document
    JsonLines,  // one JSON object a line, at least one
    Text,       // starts with the row's text
};

struct Habit {
    const char* what;
    QStringList args;  // after --port PATH; @img, @bin and @csv name files of the fixture
    int exitCode;
    Out out;
    const char* outStart;  // Text: how standard output starts
    const char* errStart;  // how standard error starts; nullptr for nothing at all
    bool silent = false;   // the detector does not answer
};

// The files a row may name, in the row's working folder.
struct Fixture {
    QTemporaryDir dir;
    QString image, config, csv;

    Fixture()
    {
        TestImage newer;
        newer.version = 31;
        image = dir.filePath(QStringLiteral("new.img"));
        EXPECT_TRUE(WriteTestFile(image, newer.bytes()));
        // The detector's own pages as a configuration file: made for its sensor type.
        SimDetector sim(UnpacedSim());
        const SimState s = sim.state();
        const PageImage pages{SettingsPageFromWire(s.settingsWire), SensorPageFromWire(s.sensorWire)};
        config = dir.filePath(QStringLiteral("unit.bin"));
        EXPECT_TRUE(WriteTestFile(config, QByteArray(reinterpret_cast<const char*>(&pages), sizeof pages)));
        csv = dir.filePath(QStringLiteral("run.csv"));
    }

    QStringList expand(const QStringList& args) const
    {
        QStringList out;
        for (const QString& a : args)
            out << (a == QLatin1String("@img")   ? image
                    : a == QLatin1String("@bin") ? config
                    : a == QLatin1String("@csv") ? csv
                                                 : a);
        return out;
    }
};

void CheckOut(const Habit& h, const QByteArray& out)
{
    switch (h.out) {
    case Out::Empty:
        EXPECT_TRUE(out.isEmpty()) << out.constData();
        break;
    case Out::Json: {
        QJsonParseError error{};
        QJsonDocument::fromJson(out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << out.constData();
        break;
    }
    case Out::JsonLines: {
        const QList<QByteArray> lines = out.trimmed().split('\n');
        EXPECT_GE(lines.size(), 1);
        for (const QByteArray& line : lines) {
            QJsonParseError error{};
            EXPECT_TRUE(QJsonDocument::fromJson(line, &error).isObject()) << line.constData();
        }
        break;
    }
    case Out::Text:
        EXPECT_TRUE(out.startsWith(h.outStart)) << out.constData();
        break;
    }
}

const char* const kVersionLine = "lumaro-cli " LUMARO_VERSION "\n";

TEST(CliHabits, EachCommandLineGivesItsStatusAndStreams)
{
    const Habit habits[] = {
        // The version and the help.
        {"--version", {"--version"}, 0, Out::Text, kVersionLine, nullptr},
        {"-V", {"-V"}, 0, Out::Text, kVersionLine, nullptr},
        {"version", {"version"}, 0, Out::Text, kVersionLine, nullptr},
        {"the list of commands", {"help"}, 0, Out::Text, "Usage: lumaro-cli [--port PATH | --simulate] [-q] COMMAND", nullptr},
        {"help COMMAND", {"help", "gas-log"}, 0, Out::Text, "Usage: lumaro-cli [--port PATH | --simulate] [-q] gas-log [-o FILE]", nullptr},
        {"COMMAND --help", {"upgrade", "--help"}, 0, Out::Text, "Usage: lumaro-cli [--port PATH | --simulate] [-q] upgrade FILE.img [--yes]\n", nullptr},

        // Every command with a result: one clean JSON document, nothing on
        // standard error with -q.
        {"ports", {"ports", "--json", "-q"}, 0, Out::Json, nullptr, nullptr},
        {"info", {"info", "--json", "-q"}, 0, Out::Json, nullptr, nullptr},
        {"read", {"read", "--json", "-q"}, 0, Out::Json, nullptr, nullptr},
        {"event-log", {"event-log", "--json", "-q"}, 0, Out::Json, nullptr, nullptr},
        {"status-log", {"status-log", "--json", "-q"}, 0, Out::Json, nullptr, nullptr},
        {"eeprom", {"eeprom", "--json", "-q", "-o", "@csv"}, 0, Out::Json, nullptr, nullptr},
        {"hibernate", {"hibernate", "--yes", "--json", "-q"}, 0, Out::Json, nullptr, nullptr},
        {"turn-off", {"turn-off", "--json", "-q"}, 0, Out::Json, nullptr, nullptr},
        {"test-output", {"test-output", "beep", "--json", "-q"}, 0, Out::Json, nullptr, nullptr},
        {"logo", {"logo", "ACME", "--json", "-q"}, 0, Out::Json, nullptr, nullptr},
        {"reset-logs", {"reset-logs", "--yes", "--json", "-q"}, 0, Out::Json, nullptr, nullptr},
        {"calibrate-start", {"calibrate-start", "--json", "-q"}, 0, Out::Json, nullptr, nullptr},
        {"configure", {"configure", "@bin", "--json", "-q"}, 0, Out::Json, nullptr, nullptr},
        {"upgrade", {"upgrade", "@img", "--json", "-q"}, 0, Out::Json, nullptr, nullptr},
        {"image-info", {"image-info", "@img", "--json", "-q"}, 0, Out::Json, nullptr, nullptr},
        {"gas-log", {"gas-log", "--seconds", "2", "--json", "-q"}, 0, Out::JsonLines, nullptr, nullptr},
        {"calibrate", {"calibrate", "--zero", "--json", "-q"}, 0, Out::Json, nullptr, nullptr},
        {"change-span", {"change-span", "30", "--json", "-q"}, 0, Out::Json, nullptr, nullptr},
        {"version", {"version", "--json"}, 0, Out::Json, nullptr, nullptr},
        // A command without a result refuses --json.
        {"help --json", {"help", "--json"}, 2, Out::Empty, nullptr,
         "lumaro-cli: help has no result to print as JSON; see lumaro-cli help help\n"},

        // Without -q the progress and the notes go to standard error, the
        // result alone to standard output.
        {"upgrade's progress", {"upgrade", "@img"}, 0, Out::Text, "Upgrade complete: the detector runs firmware 3.1\n",
         "Image: "},
        {"upgrade --json's progress", {"upgrade", "@img", "--json"}, 0, Out::Json, nullptr, "Image: "},
        {"gas-log --json names the detector beside", {"gas-log", "--seconds", "1", "--json"}, 0, Out::JsonLines, nullptr,
         "Detector QS00012345"},
        {"calibrate's steps", {"calibrate", "--zero"}, 0, Out::Text, "Before: span gas ", "Zero Calibration"},
        {"calibrate --json's steps", {"calibrate", "--zero", "--json"}, 0, Out::Json, nullptr, "Zero Calibration"},
        {"-q keeps gas-log's lines beside -o - quiet", {"gas-log", "--seconds", "1", "-o", "-", "-q"}, 0, Out::Text,
         "Product,", nullptr},

        // Options with their values in either spelling; "-" as standard output.
        {"--opt=VALUE", {"gas-log", "--seconds=1", "--output=@csv"}, 0, Out::Text, "Detector QS00012345", nullptr},
        {"-o - as --output=-", {"eeprom", "--output=-"}, 0, Out::Text, "0,", nullptr},

        // Errors: the program's name first; a usage error is one line.
        {"a failed operation", {"info"}, 1, Out::Empty, nullptr,
         "lumaro-cli: LinkResult 160: the detector did not answer the wake-up\n", true},
        {"a bad image", {"image-info", "@bin"}, 1, Out::Text, "File: ", "lumaro-cli: LinkResult 129: "},
        {"-q keeps the errors", {"info", "-q"}, 1, Out::Empty, nullptr, "lumaro-cli: LinkResult 160: ", true},
        {"an unknown option", {"read", "--verbose"}, 2, Out::Empty, nullptr,
         "lumaro-cli: unknown option --verbose; see lumaro-cli help read\n"},
        {"an unknown command", {"frobnicate"}, 2, Out::Empty, nullptr,
         "lumaro-cli: unknown command frobnicate; see lumaro-cli help\n"},
        {"an option of another command", {"calibrate", "-o", "x.csv"}, 2, Out::Empty, nullptr,
         "lumaro-cli: -o belongs to event-log, status-log, eeprom, gas-log and certificate; see lumaro-cli help calibrate\n"},
        {"a bad operand", {"test-output", "horn"}, 2, Out::Empty, nullptr,
         "lumaro-cli: unknown output horn (beep, rled, lled or vibrator); see lumaro-cli help test-output\n"},
        {"a question without a terminal", {"reset-logs"}, 2, Out::Empty, nullptr,
         "lumaro-cli: reset-logs clears the detector's logs: give --yes, or run it on a terminal; see lumaro-cli help "
         "reset-logs\n"},
    };
    Fixture files;
    for (const Habit& h : habits) {
        SCOPED_TRACE(h.what);
        SimDetector sim(UnpacedSim());
        if (h.silent) {
            SimFaults silent;
            silent.silent = true;
            sim.setFaults(silent);
        }
        QTemporaryDir work;
        QProcess p;
        p.setWorkingDirectory(work.path());
        EnsureApp();
        p.start(QStringLiteral(LUMARO_CLI_PATH), QStringList{"--port", sim.slavePath()} + files.expand(h.args));
        ASSERT_TRUE(p.waitForStarted());
        p.closeWriteChannel();  // no terminal to ask on
        const CliResult r = FinishCliProcess(p, 60000);

        EXPECT_EQ(r.exitCode, h.exitCode) << r.out.constData() << r.err.constData();
        CheckOut(h, r.out);
        if (h.errStart) {
            EXPECT_TRUE(r.err.startsWith(h.errStart)) << r.err.constData();
        } else {
            EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        }
        if (h.exitCode == 2) {
            EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        }
        // Whatever failed, every line of it names the program.
        if (h.exitCode != 0) {
            for (const QByteArray& line : r.err.trimmed().split('\n')) {
                EXPECT_TRUE(line.startsWith("lumaro-cli: ")) << line.constData();
            }
        }
    }
}

// "help COMMAND" and "COMMAND --help" say the same; the short list names
// every command with its summary.
TEST(CliHabits, HelpOfACommandBothWays)
{
    for (const char* command : {"read", "gas-log", "upgrade", "help"}) {
        SCOPED_TRACE(command);
        const CliResult asked = RunCliProcess({"help", command});
        const CliResult flag = RunCliProcess({command, "--help"});
        EXPECT_EQ(asked.exitCode, 0);
        EXPECT_EQ(flag.exitCode, 0);
        EXPECT_EQ(asked.out, flag.out);
        EXPECT_TRUE(asked.out.contains(QByteArray(" ") + command + " ")) << asked.out.constData();
    }
    const CliResult list = RunCliProcess({"--help"});
    EXPECT_EQ(list.out, RunCliProcess({"help"}).out);
    EXPECT_LT(list.out.count('\n'), 50) << "the list stays short";
}

QByteArray Document(const char* kind)
{
    const CliResult r = RunCliProcess({"--print-docs", kind});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return r.out;
}

CliResult RunTool(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    EnsureApp();
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted()) {
        ADD_FAILURE() << program.toStdString() << " did not start";
        return {};
    }
    p.write(input);
    p.closeWriteChannel();
    return FinishCliProcess(p, 30000);
}

TEST(CliHabits, ManualPageRendersWithoutWarnings)
{
    const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
    if (groff.isEmpty())
        GTEST_SKIP() << "groff is not installed (scripts/install-deps.sh installs it)";
    const QByteArray man = Document("man");
    const CliResult check = RunTool(groff, {"-ww", "-man", "-z"}, man);
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_TRUE(check.err.isEmpty()) << check.err.constData();
    // Its command list and its exit statuses come from the table.
    const CliResult text = RunTool(groff, {"-man", "-Tascii", "-P-c", "-P-b", "-P-u"}, man);
    for (const char* word : {"gas-log", "change-span", "calibrate-start", "image-info", "--no-temperature", "-V, --version"})
        EXPECT_TRUE(text.out.contains(word)) << word;
    for (const char* status : {"\n       0", "\n       1", "\n       2", "\n       130", "\n       143"})
        EXPECT_TRUE(text.out.contains(status)) << status;
}

TEST(CliHabits, CompletionsLoadAndCompleteFromTheTable)
{
    QTemporaryDir dir;
    const QString bash = dir.filePath(QStringLiteral("lumaro-cli"));
    ASSERT_TRUE(WriteTestFile(bash, Document("bash")));
    // "lumaro-cli WORDS<TAB>": what bash offers.
    auto complete = [&](const QString& words) {
        const QString script = QStringLiteral("source '%1'; COMP_WORDS=(lumaro-cli %2); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                                              "_lumaro_cli; echo \"${COMPREPLY[*]}\"")
                                   .arg(bash, words);
        const CliResult r = RunTool(QStringLiteral("bash"), {"-c", script});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        return QString::fromUtf8(r.out).trimmed();
    };
    const CliResult loaded = RunTool(QStringLiteral("bash"), {"-c", QStringLiteral("source '%1'; complete -p lumaro-cli").arg(bash)});
    EXPECT_EQ(loaded.out, "complete -F _lumaro_cli lumaro-cli\n") << loaded.err.constData();
    EXPECT_EQ(complete(QStringLiteral("ca")), QStringLiteral("calibrate-start calibrate"));
    EXPECT_EQ(complete(QStringLiteral("test-output ''")), QStringLiteral("beep rled lled vibrator"));
    EXPECT_EQ(complete(QStringLiteral("--port /dev/null gas-log --no")), QStringLiteral("--no-battery --no-temperature"));
    EXPECT_EQ(complete(QStringLiteral("help ch")), QStringLiteral("change-span"));
    EXPECT_EQ(complete(QStringLiteral("read --")), QStringLiteral("--port --simulate --json --quiet --help --version"));

    const QString zsh = QStandardPaths::findExecutable(QStringLiteral("zsh"));
    if (zsh.isEmpty())
        GTEST_SKIP() << "zsh is not installed (scripts/install-deps.sh installs it)";
    const QString zshFile = dir.filePath(QStringLiteral("_lumaro-cli"));
    ASSERT_TRUE(WriteTestFile(zshFile, Document("zsh")));
    const CliResult syntax = RunTool(zsh, {"-n", zshFile});
    EXPECT_EQ(syntax.exitCode, 0) << syntax.err.constData();
    EXPECT_TRUE(syntax.err.isEmpty()) << syntax.err.constData();
}

}  // namespace
