// POSIX side of lumaro-cli's platform layer. SIGINT and SIGTERM: the signal
// handler writes one byte naming the signal into a pipe (all a handler may
// safely do); a watcher thread reads it and calls the hook's function.
#if !defined(_WIN32)

#include "CliPlatform.h"

#include <cerrno>
#include <csignal>
#include <thread>

#include <QByteArray>

#include <poll.h>
#include <unistd.h>

namespace CliPlatform {

namespace {

int g_signalPipe = -1;  // write end, for the handler

void OnSignal(int signal)
{
    const int saved = errno;
    const char note = signal == SIGTERM ? 't' : 'i';
    if (g_signalPipe >= 0)
        (void)!::write(g_signalPipe, &note, 1);
    errno = saved;
}

}  // namespace

void IgnoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

bool StdinIsTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

bool StderrIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

bool ReadInputLine(QString& line)
{
    QByteArray bytes;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n <= 0)  // end, error, or EINTR from Ctrl-C: no answer
            return false;
        if (c == '\n')
            break;
        bytes.append(c);
    }
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    line = QString::fromLocal8Bit(bytes);
    return true;
}

int InterruptExitStatus(Interrupt kind)
{
    return 128 + (kind == Interrupt::Terminate ? SIGTERM : SIGINT);
}

struct InterruptHook::Impl {
    std::function<void(Interrupt)> onInterrupt;
    int fds[2] = {-1, -1};
    struct sigaction previous {};
    struct sigaction previousTerm {};
    bool installed = false;
    std::thread watcher;

    void restore()
    {
        if (!installed)
            return;
        ::sigaction(SIGINT, &previous, nullptr);
        ::sigaction(SIGTERM, &previousTerm, nullptr);
    }

    void watch()
    {
        bool fired = false;
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            char note = 0;
            const ssize_t n = ::read(fds[0], &note, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || note == 'q')
                return;
            if ((note != 'i' && note != 't') || fired)
                continue;
            // Once: the next signal of either kind has its usual effect.
            fired = true;
            restore();
            if (onInterrupt)
                onInterrupt(note == 't' ? Interrupt::Terminate : Interrupt::CtrlC);
        }
    }
};

InterruptHook::InterruptHook(std::function<void(Interrupt)> onInterrupt) : d(std::make_unique<Impl>())
{
    d->onInterrupt = std::move(onInterrupt);
    if (::pipe(d->fds) != 0)
        return;  // Ctrl-C then keeps its usual effect
    g_signalPipe = d->fds[1];
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a wait for the user's answer ends at Ctrl-C. The first
    // signal resets its action (and the watcher the other's), so a second one
    // ends the program.
    sa.sa_flags = SA_RESETHAND;
    d->installed = ::sigaction(SIGINT, &sa, &d->previous) == 0;
    // A request to terminate (kill, a shutdown) ends a run as cleanly.
    if (d->installed)
        ::sigaction(SIGTERM, &sa, &d->previousTerm);
    d->watcher = std::thread([impl = d.get()] { impl->watch(); });
}

InterruptHook::~InterruptHook()
{
    d->restore();
    if (d->watcher.joinable()) {
        const char quit = 'q';
        (void)!::write(d->fds[1], &quit, 1);
        d->watcher.join();
    }
    g_signalPipe = -1;
    for (int fd : d->fds)
        if (fd >= 0)
            ::close(fd);
}

}  // namespace CliPlatform

#endif
