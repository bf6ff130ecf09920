#pragma once
// The few operating-system services of lumaro-cli, each behind one call:
// a closed pipe reported instead of fatal, writes to standard output, whether a standard stream is a terminal, a line typed at the terminal, and
// Ctrl-C and requests to terminate turned into a request to cancel.
#include <functional>
#include <memory>

#include <QString>

namespace CliPlatform {

// A reader that closes its end of a pipe early must not end lumaro-cli
// silently: the write then fails with an error that is reported instead.
void IgnoreBrokenPipeSignal();

// Writes size bytes to standard output and hands them to the system at once.
// False when they were not all taken; reason is then the system's text.
bool WriteStandardOutput(const char* data, qint64 size, QString& reason);

bool StdinIsTerminal();
bool StderrIsTerminal();

// Reads one line from standard input, without its line end. False at the end
// of the input, on an error, or when Ctrl-C interrupted the wait.
bool ReadInputLine(QString& line);

// What asked the program to stop: Ctrl-C (SIGINT, Ctrl-Break on Windows), or
// a request to terminate (SIGTERM, a closing console window).
enum class Interrupt { CtrlC, Terminate };

// The exit status of a command stopped by it: 130 after Ctrl-C, 143 after a
// request to terminate, as a shell reports a program ended by the signal.
int InterruptExitStatus(Interrupt kind);

// While an InterruptHook lives, Ctrl-C or a request to terminate calls
// onInterrupt once, on a thread of the hook's own (the signal handler itself
// only notes the signal). A second one ends the program as usual.
class InterruptHook {
public:
    explicit InterruptHook(std::function<void(Interrupt)> onInterrupt);
    ~InterruptHook();
    InterruptHook(const InterruptHook&) = delete;
    InterruptHook& operator=(const InterruptHook&) = delete;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

}  // namespace CliPlatform
