// The command line of lumaro-cli.
#include <gtest/gtest.h>

#include "CliArgs.h"

TEST(CliArgs, AcceptedCommandLines)
{
    struct Case {
        QStringList argv;
        CliCommand command;
        QString port;
        bool simulate;
        bool json;
    };
    const Case cases[] = {
        {{"ports"}, CliCommand::Ports, "", false, false},
        {{"info"}, CliCommand::Info, "", false, false},
        {{"--simulate", "read"}, CliCommand::Read, "", true, false},
        {{"read", "--json", "--simulate"}, CliCommand::Read, "", true, true},
        {{"--port", "/dev/ttyUSB0", "info", "--json"}, CliCommand::Info, "/dev/ttyUSB0", false, true},
        {{"--port=/dev/pts/7", "read"}, CliCommand::Read, "/dev/pts/7", false, false},
        // A path that starts with a dash is still the option's value.
        {{"--port", "-odd", "ports"}, CliCommand::Ports, "-odd", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.join(' ').toStdString());
        const CliArgs a = ParseCliArgs(c.argv);
        EXPECT_TRUE(a.error.isEmpty()) << a.error.toStdString();
        EXPECT_EQ(a.command, c.command);
        EXPECT_EQ(a.portPath, c.port);
        EXPECT_EQ(a.simulate, c.simulate);
        EXPECT_EQ(a.json, c.json);
        EXPECT_FALSE(a.help);
    }
}

TEST(CliArgs, RefusedCommandLines)
{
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
    };
    for (const QStringList& argv : cases) {
        SCOPED_TRACE(argv.join(' ').toStdString());
        const CliArgs a = ParseCliArgs(argv);
        EXPECT_FALSE(a.error.isEmpty());
        EXPECT_FALSE(a.help);
    }
}

TEST(CliArgs, HelpWinsOverOtherErrors)
{
    for (const QStringList& argv : {QStringList{"--help"}, QStringList{"-h", "frobnicate"},
                                    QStringList{"--simulate", "--port", "x", "--help"}, QStringList{"info", "--help"}}) {
        SCOPED_TRACE(argv.join(' ').toStdString());
        const CliArgs a = ParseCliArgs(argv);
        EXPECT_TRUE(a.help);
        EXPECT_TRUE(a.error.isEmpty());
    }
    EXPECT_TRUE(CliUsage().startsWith("Usage: lumaro-cli"));
}

TEST(CliArgs, ChangeSpanTakesOneValueAsTheDialogDoes)
{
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
    const QStringList refused[] = {{"change-span"},        {"change-span", "100.1"}, {"change-span", "5.55"},
                                   {"change-span", "abc"}, {"change-span", "1", "2"}, {"change-span", "-5"},
                                   {"change-span", "1e1"}, {"change-span", ".5"},     {"change-span", "1,5"}};
    for (const QStringList& argv : refused) {
        SCOPED_TRACE(argv.join(' ').toStdString());
        EXPECT_FALSE(ParseCliArgs(argv).error.isEmpty());
    }
}
