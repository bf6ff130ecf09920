// The in-process line: a mutex, two condition variables and two byte queues.
// Waits use the monotonic clock of the condition variables.
#include "SimInProcess.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "InProcessPorts.h"

namespace {

// What the host side takes before further bytes are lost, as a terminal's
// input queue would.
constexpr std::size_t kHostQueueLimit = 4096;

// Atomic, so lines created on different threads get different names. It never counts down, so a
// name is not used twice in one process.
std::atomic<int> g_lineCount{0};

}  // namespace

// State shared by the detector's SimInProcessLine and the host's port, each holding a shared_ptr,
// so it outlives whichever goes first. The mutex guards both queues and both flags. The name is
// set before the line is registered and is read without the lock afterwards.
struct SimInProcessChannel {
    std::mutex mutex;
    std::condition_variable toDetectorArrived;  // host wrote, or stopped
    std::condition_variable toHostArrived;      // detector wrote, or stopped
    std::deque<std::uint8_t> toDetector;
    std::deque<std::uint8_t> toHost;
    bool hostOpen = false;
    // Never reset: once stopped, waits return at once and further opens are refused.
    bool stopped = false;
    QString name;
};

namespace {

// The caller holds the channel's mutex. With 5 bytes queued and max 3 it takes the oldest 3 and
// leaves 2; an empty queue gives 0.
int TakeBytes(std::deque<std::uint8_t>& queue, std::uint8_t* buffer, int max)
{
    const int n = std::min<int>(max, int(queue.size()));
    std::copy_n(queue.begin(), n, buffer);
    queue.erase(queue.begin(), queue.begin() + n);
    return n;
}

// The port of this process on the line.
class SimInProcessPort final : public SerialPort {
public:
    explicit SimInProcessPort(std::shared_ptr<SimInProcessChannel> channel) : m_channel(std::move(channel)) {}
    ~SimInProcessPort() override { close(); }

    void open(const QString& deviceName, const LineSettings& /*settings*/) override
    {
        // Gives up this port's own hold first, so reopening it is not refused as busy.
        close();
        std::lock_guard lock(m_channel->mutex);
        if (m_channel->stopped)
            throw PortError(ErrorKind::NotFound, 0, QStringLiteral("the simulated detector has ended"), deviceName);
        if (m_channel->hostOpen)
            throw PortError(ErrorKind::Busy, 0, QStringLiteral("in use by another port"), deviceName);
        m_channel->hostOpen = true;
        // Only input is cleared; bytes the host wrote earlier stay queued for the detector.
        m_channel->toHost.clear();
        m_open = true;
    }

    void close() override
    {
        // A port whose open was refused must stop here, or its destructor would release the line
        // held by another port.
        if (!m_open)
            return;
        std::lock_guard lock(m_channel->mutex);
        m_channel->hostOpen = false;
        m_channel->toHost.clear();
        m_open = false;
    }

    bool isOpen() const override { return m_open; }

    void purgeInput() override
    {
        RequireOpen();
        std::lock_guard lock(m_channel->mutex);
        m_channel->toHost.clear();
    }

    int write(const std::uint8_t* data, int count) override
    {
        RequireOpen();
        {
            std::lock_guard lock(m_channel->mutex);
            m_channel->toDetector.insert(m_channel->toDetector.end(), data, data + count);
        }
        // Notified after the lock is released, so the woken detector thread does not run straight
        // into a held mutex.
        m_channel->toDetectorArrived.notify_all();
        return count;
    }

    int read(std::uint8_t* buffer, int max) override
    {
        RequireOpen();
        std::lock_guard lock(m_channel->mutex);
        return TakeBytes(m_channel->toHost, buffer, max);
    }

    bool waitReadable(SteadyClock::time_point deadline) override { return waitForBytes(1, deadline); }

    // Wakes only when count bytes are there, as the termios port does.
    bool waitForBytes(int count, SteadyClock::time_point deadline) override
    {
        RequireOpen();
        std::unique_lock lock(m_channel->mutex);
        // A count of zero or less waits for one byte.
        const std::size_t wanted = std::size_t(std::max(count, 1));
        m_channel->toHostArrived.wait_until(lock, deadline, [this, wanted] {
            return m_channel->toHost.size() >= wanted || m_channel->stopped;
        });
        // After a timeout or stop, fewer bytes than asked for still count: with 5 wanted and 3
        // queued at the deadline this is true, and read returns the 3.
        return !m_channel->toHost.empty();
    }

    QString deviceName() const override { return m_channel->name; }

private:
    void RequireOpen() const
    {
        if (!m_open)
            throw PortError(ErrorKind::Other, 0, QStringLiteral("the serial port is not open"), m_channel->name);
    }

    std::shared_ptr<SimInProcessChannel> m_channel;
    // Tested outside the mutex, so a port must not be opened, closed and used from several threads
    // at once; hostOpen is the flag shared with the detector.
    bool m_open = false;
};

}  // namespace

SimInProcessLine::SimInProcessLine() : m_channel(std::make_shared<SimInProcessChannel>())
{
    m_channel->name = QStringLiteral("sim:%1").arg(++g_lineCount);
    // The registered function holds only a weak reference: a strong one would keep the channel
    // alive through the registry. Once the line is gone it yields no port.
    std::weak_ptr<SimInProcessChannel> channel = m_channel;
    RegisterInProcessPort(m_channel->name, [channel]() -> std::unique_ptr<SerialPort> {
        if (auto c = channel.lock())
            return std::make_unique<SimInProcessPort>(std::move(c));
        return nullptr;
    });
}

SimInProcessLine::~SimInProcessLine()
{
    // Unregistered first, so the name leads to no new port; stop() then wakes a port still
    // waiting, which keeps the channel alive through its own reference.
    UnregisterInProcessPort(m_channel->name);
    stop();
}

QString SimInProcessLine::devicePath() const
{
    return m_channel->name;
}

SimLine::WaitResult SimInProcessLine::waitReadable(std::optional<SimClock::time_point> deadline)
{
    std::unique_lock lock(m_channel->mutex);
    const auto ready = [this] { return !m_channel->toDetector.empty() || m_channel->stopped; };
    if (deadline)
        m_channel->toDetectorArrived.wait_until(lock, *deadline, ready);
    else
        m_channel->toDetectorArrived.wait(lock, ready);
    // Stop wins over unread bytes, so the detector ends without serving what is still queued.
    if (m_channel->stopped)
        return WaitResult::Stopped;
    return m_channel->toDetector.empty() ? WaitResult::Timeout : WaitResult::Readable;
}

bool SimInProcessLine::sleepUntil(SimClock::time_point deadline)
{
    std::unique_lock lock(m_channel->mutex);
    // Shares the condition variable with host writes. Those wake it too, but the predicate looks
    // at stopped alone, so the sleep goes on to its deadline.
    return !m_channel->toDetectorArrived.wait_until(lock, deadline, [this] { return m_channel->stopped; });
}

int SimInProcessLine::read(std::uint8_t* buffer, int max)
{
    std::lock_guard lock(m_channel->mutex);
    return TakeBytes(m_channel->toDetector, buffer, max);
}

void SimInProcessLine::write(const std::uint8_t* data, int count)
{
    {
        std::lock_guard lock(m_channel->mutex);
        if (!m_channel->hostOpen)
            return;
        // With 4000 bytes queued there is room for 96, so a 131-byte reply loses its last 35. The
        // inner min keeps the unsigned subtraction from wrapping.
        const std::size_t room = kHostQueueLimit - std::min(kHostQueueLimit, m_channel->toHost.size());
        m_channel->toHost.insert(m_channel->toHost.end(), data, data + std::min<std::size_t>(room, std::size_t(count)));
    }
    m_channel->toHostArrived.notify_all();
}

void SimInProcessLine::discardUnread()
{
    std::lock_guard lock(m_channel->mutex);
    m_channel->toHost.clear();
}

void SimInProcessLine::stop()
{
    {
        std::lock_guard lock(m_channel->mutex);
        // Set under the mutex: otherwise a waiter that has just tested its predicate could miss
        // the notification and sleep on.
        m_channel->stopped = true;
    }
    m_channel->toDetectorArrived.notify_all();
    m_channel->toHostArrived.notify_all();
}
