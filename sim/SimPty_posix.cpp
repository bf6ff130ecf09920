// POSIX implementation of the simulator's platform layer.
#if !defined(_WIN32)
#include "SimPty.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <pthread.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <pty.h>
#include <sys/prctl.h>
#elif defined(__APPLE__)
#include <util.h>
#else
#include <libutil.h>
#endif

namespace {

// Carries the detector's side of the line over a pseudo-terminal master, with a pipe beside it for
// stop requests. Waits for input poll both descriptors, while plain sleeps poll only the pipe. The
// stop byte is not read back, so one stop request ends the current wait and those that follow.
// Deadlines are absolute, so a wait that is interrupted resumes with just the time left.
std::runtime_error SystemError(const char* what)
{
    return std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

void SetNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Milliseconds-or-better wait: ppoll where it exists, poll otherwise.
int PollUntil(pollfd* fds, nfds_t count, std::optional<SimClock::time_point> deadline)
{
    if (!deadline)
        return ::poll(fds, count, -1);
    const auto left = *deadline - SimClock::now();
    if (left <= SimClock::duration::zero())
        return ::poll(fds, count, 0);
#if defined(__linux__)
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    // For example, 1,500,000,000 ns splits into 1 s and 500,000,000 ns, as tv_nsec must stay below
    // one second.
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    return ::ppoll(fds, count, &ts, nullptr);
#else
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
    // Rounds up to whole milliseconds, so 1500 us waits 2 ms; rounding down would wake early and
    // spin until the deadline.
    return ::poll(fds, count, static_cast<int>((us + 999) / 1000));
#endif
}

}  // namespace

SimPty::SimPty()
{
    // Raw mode keeps the terminal from echoing, translating or interpreting bytes, so binary
    // frames pass unchanged.
    termios raw{};
    ::cfmakeraw(&raw);
    ::cfsetispeed(&raw, B115200);
    ::cfsetospeed(&raw, B115200);
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
        throw SystemError("openpty");
    m_slavePath = QString::fromLocal8Bit(name);
    SetNonBlocking(m_master);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    int pipeFds[2];
    // A constructor that throws gets no destructor call, so the terminal descriptors are closed by
    // hand here.
    if (::pipe(pipeFds) != 0) {
        ::close(m_master);
        ::close(m_slave);
        throw SystemError("pipe");
    }
    m_stopRead = pipeFds[0];
    m_stopWrite = pipeFds[1];
    SetNonBlocking(m_stopRead);
    SetNonBlocking(m_stopWrite);
}

SimPty::~SimPty()
{
    ::close(m_master);
    ::close(m_slave);
    ::close(m_stopRead);
    ::close(m_stopWrite);
}

SimPty::WaitResult SimPty::waitReadable(std::optional<SimClock::time_point> deadline)
{
    for (;;) {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_stopRead, POLLIN, 0}};
        const int n = PollUntil(fds, 2, deadline);
        if (n < 0 && errno == EINTR)
            continue;
        // Tested before the master, so a stop wins even when input is waiting too.
        if (fds[1].revents)
            return WaitResult::Stopped;
        if (n > 0 && fds[0].revents)
            return WaitResult::Readable;
        // A zero result before the deadline polls again. At the deadline zero means a timeout,
        // while a failed poll is reported as Stopped.
        if (!deadline || SimClock::now() >= *deadline)
            return n == 0 ? WaitResult::Timeout : WaitResult::Stopped;
    }
}

bool SimPty::sleepUntil(SimClock::time_point deadline)
{
    for (;;) {
        pollfd fd{m_stopRead, POLLIN, 0};
        const int n = PollUntil(&fd, 1, deadline);
        if (n > 0)
            return false;
        if (SimClock::now() >= deadline)
            return true;
    }
}

int SimPty::read(std::uint8_t* buffer, int max)
{
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, static_cast<size_t>(max));
        if (n >= 0)
            return static_cast<int>(n);
        if (errno == EINTR)
            continue;
        return 0;  // EAGAIN, or EIO while no slave is open
    }
}

void SimPty::write(const std::uint8_t* data, int count)
{
    while (count > 0) {
        const ssize_t n = ::write(m_master, data, static_cast<size_t>(count));
        if (n < 0 && errno == EINTR)
            continue;
        // A full terminal buffer ends the write here and the rest is dropped, because the master
        // does not block.
        if (n <= 0)
            return;
        data += n;
        count -= static_cast<int>(n);
    }
}

// Flushes the slave's input queue, which holds what the detector wrote and the client has not yet
// read.
void SimPty::discardUnread()
{
    ::tcflush(m_slave, TCIFLUSH);
}

void SimPty::stop()
{
    const char c = 1;
    // The result can be ignored: if the pipe is full, it is already readable and wakes the waits.
    [[maybe_unused]] ssize_t n = ::write(m_stopWrite, &c, 1);
}

void SimPreciseTimers()
{
#if defined(__linux__)
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

void SimBlockTerminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// The signals must already be blocked; one that arrived earlier stays pending and is returned at
// once.
int SimWaitForTerminationSignal()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    int sig = 0;
    if (sigwait(&set, &sig) != 0)
        return SIGTERM;
    return sig;
}
#endif
