// POSIX side of the interrupt hook: the signal handler only writes one byte
// into a pipe (safe inside a handler); a thread waiting on the pipe calls the
// callback.
#if !defined(_WIN32)

#include "CliInterrupt.h"

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Write end of the live hook's pipe, -1 without one. It is global because a signal handler gets no
// context pointer, so only one hook can be served at a time.
std::atomic<int> g_writeEnd{-1};

void OnSignal(int)
{
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        const char byte = 'i';
        [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
    }
}

}  // namespace

struct InterruptHook::Impl {
    int fds[2] = {-1, -1};
    struct sigaction oldInt {};
    struct sigaction oldTerm {};
    std::thread watcher;
};

InterruptHook::InterruptHook(std::function<void()> onInterrupt) : d(std::make_unique<Impl>())
{
    if (pipe(d->fds) != 0)
        return;
    // With a full pipe the handler's write then fails at once instead of blocking the interrupted
    // thread.
    fcntl(d->fds[1], F_SETFL, O_NONBLOCK);
    g_writeEnd.store(d->fds[1]);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &d->oldInt);
    sigaction(SIGTERM, &sa, &d->oldTerm);
    d->watcher = std::thread([readEnd = d->fds[0], onInterrupt] {
        bool called = false;
        for (;;) {
            pollfd p{readEnd, POLLIN, 0};
            // A signal can interrupt poll, which is no reason to stop watching.
            if (poll(&p, 1, -1) < 0)
                continue;
            char byte = 0;
            if (read(readEnd, &byte, 1) != 1 || byte == 'q')
                return;
            // Later signals are still read from the pipe, but only the first reaches the callback.
            if (!called && onInterrupt) {
                called = true;
                onInterrupt();
            }
        }
    });
}

InterruptHook::~InterruptHook()
{
    // Without a pipe the constructor installed no handlers and started no thread.
    if (d->fds[0] < 0)
        return;
    // The old handlers return before the pipe goes, and the descriptors are closed only after the
    // join, since the watcher polls one until it reads the quit byte.
    sigaction(SIGINT, &d->oldInt, nullptr);
    sigaction(SIGTERM, &d->oldTerm, nullptr);
    g_writeEnd.store(-1);
    const char quit = 'q';
    [[maybe_unused]] const ssize_t n = write(d->fds[1], &quit, 1);
    if (d->watcher.joinable())
        d->watcher.join();
    close(d->fds[0]);
    close(d->fds[1]);
}

#endif
