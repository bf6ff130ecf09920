// lumaro-cli as a process whose standard output cannot be written, and whose
// error line is fed control characters from its arguments.
#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "FirmwareFixture.h"
#include "SimDetector.h"
#include "SimOptions.h"

// Starts the built lumaro-cli as a child process and checks its exit code and output streams when
// writing fails or when texts hold control characters. posix_spawn starts it where standard output
// must be a pipe without a reader; QProcess does where the output is captured or sent to a file.
// Where a detector is needed, a SimDetector lives for the whole test and its slavePath is given as
// --port. A failed operation is expected to end with 1, a usage error with 2.
extern char** environ;

namespace {

// The defaults are those of a run that never started, so the tests' checks of exited and of status
// 1 both fail on them.
struct Outcome {
    bool exited = false;  // ended by itself, not by a signal
    // The exit code if exited is true, otherwise the negated signal number: a child ended by
    // SIGPIPE, 13 on Linux, gives -13.
    int status = -1;
    QByteArray err;
};

// Runs lumaro-cli with its standard output on the write end of a pipe whose
// read end is already closed: every write meets a broken pipe.
Outcome RunIntoClosedPipe(const std::vector<std::string>& args)
{
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    // Closed before the spawn, so that the child inherits no read end. With one open anywhere,
    // writes would go into the pipe's buffer instead of failing.
    close(out[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order they are added: the duplicates must be made before
    // the originals are closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    posix_spawn_file_actions_addclose(&actions, err[1]);
    std::vector<char*> argv{const_cast<char*>(LUMARO_CLI_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, LUMARO_CLI_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must go before the read loop. While err[1] stayed open here, read
    // would never report the end of the stream, even after the child had exited.
    close(out[1]);
    close(err[1]);
    Outcome o;
    if (spawned != 0) {
        close(err[0]);
        ADD_FAILURE() << "lumaro-cli did not start";
        return o;
    }
    char buffer[4096];
    // Reads to the end before waitpid: a child with more error text than the pipe holds would
    // otherwise block in its write while the parent waited for its exit.
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) o.err.append(buffer, n);
    close(err[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    o.exited = WIFEXITED(st);
    o.status = o.exited ? WEXITSTATUS(st) : -WTERMSIG(st);
    return o;
}

// The redirection must be set before start. With a stdoutFile the test can judge the run by exit
// code and standard error alone.
CliResult RunCli(const QStringList& args, const QString& stdoutFile = {})
{
    EnsureApp();
    QProcess p;
    if (!stdoutFile.isEmpty()) p.setStandardOutputFile(stdoutFile);
    p.start(QStringLiteral(LUMARO_CLI_PATH), args);
    return FinishCliProcess(p, 30000);
}

TEST(CliOutput, AFullDiskIsAFailureWithAMessage)
{
    // Linux's /dev/full fails each write with "no space left", which gives a full disk without
    // filling one.
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
    SimDetector sim(UnpacedSim());
    for (const QStringList& args : {QStringList{"--port", sim.slavePath(), "read"},
                                    QStringList{"--port", sim.slavePath(), "--json", "info"},
                                    QStringList{"--port", "/dev/null", "ports"}, QStringList{"--help"}}) {
        const CliResult r = RunCli(args, QStringLiteral("/dev/full"));
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("lumaro-cli: the output could not be written: ")) << r.err.toStdString();
    }
}

TEST(CliOutput, AClosedPipeIsAFailureWithAMessageNotASilentSignal)
{
    SimDetector sim(UnpacedSim());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--port", sim.slavePath().toStdString(), "read"},
                                                 std::vector<std::string>{"--port", "/dev/null", "ports"}}) {
        const Outcome o = RunIntoClosedPipe(args);
        EXPECT_TRUE(o.exited) << "ended by signal " << -o.status;
        EXPECT_EQ(o.status, 1) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains("the output could not be written")) << o.err.toStdString();
    }
}

TEST(CliOutput, ControlCharactersInArgumentsCannotForgeAnErrorLine)
{
    // A port path with a line break: the failure is still one line, with the
    // break written out.
    const CliResult port = RunCli({"--port", "/nonexistent/tty\nLinkResult 0: success", "info"});
    EXPECT_EQ(port.exitCode, 1);
    // The one break is the one that ends the message; a raw break from the port path would make it
    // 2.
    EXPECT_EQ(port.err.count('\n'), 1) << port.err.toStdString();
    EXPECT_TRUE(port.err.contains("/nonexistent/tty\\nLinkResult 0: success")) << port.err.toStdString();

    // An unknown command or option: the usage error stays one line.
    for (const QStringList& args : {QStringList{"--simulate", "re\rad"}, QStringList{"--bad\x1b[2J", "read"}}) {
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2);
        // Without a line break indexOf gives -1, left returns the whole text and the last check
        // fails, since nothing follows it. With one, that check shows that the message is all
        // there is.
        const QByteArray first = r.err.left(r.err.indexOf('\n'));
        EXPECT_TRUE(first.startsWith("lumaro-cli: unknown ")) << r.err.toStdString();
        EXPECT_FALSE(first.contains('\r') || first.contains('\x1b')) << r.err.toStdString();
        EXPECT_EQ(r.err.mid(first.size()), "\n") << r.err.toStdString();
    }
}

// A detector's serial number holding an escape sequence and a line break is
// shown with both written out, by every command that prints it; the files
// keep the bytes as one quoted field.
TEST(CliOutput, DetectorTextsCannotSteerTheTerminal)
{
    SimDetector sim(UnpacedSim());
    // Fills the ten-byte field with no terminating zero: two letters, four characters of escape
    // sequence, a line break and three letters.
    constexpr char kSerial[10] = {'Q', 'S', '\x1b', '[', '2', 'J', '\n', 'A', 'B', 'C'};
    sim.withState([&](SimState& s) {
        std::memcpy(s.info.SerialNumber, kSerial, 10);
        SettingsPage settings = SettingsPageFromWire(s.settingsWire);
        std::memcpy(settings.SerialNumber, kSerial, 10);
        // The comma makes the CSV writer quote the user ID; the zeros that pad the field must not
        // reach the file.
        std::memcpy(settings.UserId, "A,B\0\0\0", 6);
        s.settingsWire = EncodeSettingsPage(settings);
    });
    QTemporaryDir dir;
    TestImage needsNewer;
    needsNewer.minFirmware = 99;
    const QString image = dir.filePath(QStringLiteral("new.img"));
    ASSERT_TRUE(WriteTestFile(image, needsNewer.bytes()));
    const QString csv = dir.filePath(QStringLiteral("run.csv"));

    struct Case {
        QStringList args;
        int exitCode;
        const char* shown;  // the serial number as printed
        bool asNote;        // on standard error
    };
    // Two notations are expected: info and read quote the text and write the break as \x0a, the
    // other two lines have no quotes and write it as \n.
    const Case cases[] = {
        {{"info"}, 0, "\"QS\\x1b[2J\\x0aABC\"", false},
        {{"read"}, 0, "\"QS\\x1b[2J\\x0aABC\"", false},
        {{"upgrade", image}, 1, "Detector: QS\\x1b[2J\\nABC, firmware 2.3, hardware 101\n", true},
        {{"gas-log", "--seconds", "1", "-o", csv}, 0, "Detector QS\\x1b[2J\\nABC, firmware 2.3\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliResult r = RunCli(QStringList{"--port", sim.slavePath()} + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.constData();
        EXPECT_TRUE((c.asNote ? r.err : r.out).contains(c.shown)) << r.out.constData() << r.err.constData();
        EXPECT_FALSE(r.out.contains('\x1b') || r.err.contains('\x1b')) << r.out.constData();
        EXPECT_FALSE(r.out.contains("\nABC") || r.err.contains("\nABC")) << r.out.constData();
    }

    // Written by the gas-log case above, so it can be read only after the loop.
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.readAll();
    EXPECT_TRUE(header.contains("\r\nSerial Number,\"QS\x1b[2J\nABC\"\r\n")) << header.constData();
    EXPECT_TRUE(header.contains("\r\nUser ID,\"A,B\"\r\n")) << header.constData();
}

}  // namespace
