// Windows side of lumaro-cli's platform layer. The console runs its control
// handler on a thread of its own, so Ctrl-C can call the hook's function
// directly.
#if defined(_WIN32)

#include "CliPlatform.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include <io.h>
#include <windows.h>

#include <QByteArray>

namespace CliPlatform {

namespace {

std::mutex g_mutex;
std::function<void(Interrupt)> g_onInterrupt;
bool g_interrupted = false;

BOOL WINAPI OnConsoleControl(DWORD type)
{
    // Ctrl-C, Ctrl-Break and a closing console window end a run cleanly.
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT)
        return FALSE;
    std::function<void(Interrupt)> f;
    {
        std::lock_guard lock(g_mutex);
        if (g_interrupted || !g_onInterrupt)
            return FALSE;  // a second Ctrl-C ends the program as usual
        g_interrupted = true;
        f = g_onInterrupt;
    }
    f(type == CTRL_CLOSE_EVENT ? Interrupt::Terminate : Interrupt::CtrlC);
    return TRUE;
}

}  // namespace

// The statuses a POSIX shell shows for SIGINT and SIGTERM, so that scripts
// read them alike on both systems.
int InterruptExitStatus(Interrupt kind)
{
    return kind == Interrupt::Terminate ? 143 : 130;
}

// A write into a closed pipe already fails with an error here; no signal is raised.
void IgnoreBrokenPipeSignal() {}

bool StdinIsTerminal()
{
    return _isatty(_fileno(stdin)) != 0;
}

bool StderrIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

bool ReadInputLine(QString& line)
{
    char buffer[256];
    if (!std::fgets(buffer, sizeof buffer, stdin))
        return false;
    QByteArray bytes(buffer);
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    line = QString::fromLocal8Bit(bytes);
    return true;
}

struct InterruptHook::Impl {
    bool installed = false;
};

InterruptHook::InterruptHook(std::function<void(Interrupt)> onInterrupt) : d(std::make_unique<Impl>())
{
    {
        std::lock_guard lock(g_mutex);
        g_onInterrupt = std::move(onInterrupt);
        g_interrupted = false;
    }
    d->installed = SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
}

InterruptHook::~InterruptHook()
{
    if (d->installed)
        SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    std::lock_guard lock(g_mutex);
    g_onInterrupt = nullptr;
}

}  // namespace CliPlatform

#endif
