// The simulated detector's transport: a thread that serves its side of the
// line (a pseudo-terminal's master side or the in-process line), cuts frames
// from the line, applies the fault plan and paces both directions at the line
// rate when asked to. With a latency, a second thread holds the reply bytes in
// transit.
#include "SimDetector.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "SimHandlers.h"
#include "SimInProcess.h"
#include "SimModel.h"
#include "SimPty.h"

namespace {

using namespace std::chrono_literals;

// 10 bits a byte at 115200 baud.
constexpr auto kByteTime = std::chrono::nanoseconds(86806);
// An incomplete frame that gets no further byte for this long is dropped.
constexpr auto kResyncGap = 20ms;
constexpr std::size_t kRequestHistory = 4096;

std::unique_ptr<SimLine> OpenLine(SimTransport transport)
{
    if (transport == SimTransport::InProcess)
        return std::make_unique<SimInProcessLine>();
    return std::make_unique<SimPty>();
}

// Reply bytes in transit, as in a USB bridge or an infrared link: each byte
// reaches the far side a fixed time after it was sent, in order, while the
// detector goes on receiving and answering. Throughput is not limited.
class DelayLine {
public:
    DelayLine(SimLine& line, SimClock::duration latency) : m_pty(line), m_latency(latency)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~DelayLine()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_pty.stop();
        m_thread.join();
    }
    DelayLine(const DelayLine&) = delete;
    DelayLine& operator=(const DelayLine&) = delete;

    // The bytes left the detector at sentAt.
    void send(const std::uint8_t* data, int count, SimClock::time_point sentAt)
    {
        if (count <= 0)
            return;
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back({sentAt + m_latency, QByteArray(reinterpret_cast<const char*>(data), count)});
        }
        m_wake.notify_one();
    }

private:
    struct Chunk {
        SimClock::time_point due;
        QByteArray bytes;
    };

    void run()
    {
        SimPreciseTimers();
        for (;;) {
            Chunk chunk;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                if (m_stopping)
                    return;
                chunk = m_queue.front();
            }
            // The latency is the same for every byte, so a chunk queued later
            // is never due earlier than the one waited for.
            if (!m_pty.sleepUntil(chunk.due))
                return;
            m_pty.write(reinterpret_cast<const std::uint8_t*>(chunk.bytes.constData()), int(chunk.bytes.size()));
            std::lock_guard lock(m_mutex);
            if (!m_queue.empty())
                m_queue.pop_front();
        }
    }

    SimLine& m_pty;
    const SimClock::duration m_latency;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Chunk> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace

struct SimDetector::Impl {
    Impl(const Options& o, SimTransport transport)
        : options(o), line(OpenLine(transport)), pty(*line), model(o, SimClock::now()), faultRng(o.seed ^ 0x5EEDu)
    {
        if (o.latencyMs > 0)
            delay = std::make_unique<DelayLine>(pty, std::chrono::milliseconds(o.latencyMs));
    }

    const Options options;
    const std::unique_ptr<SimLine> line;
    SimLine& pty;  // the line, whichever it is
    std::unique_ptr<DelayLine> delay;  // declared after the line: stopped before it closes
    mutable std::mutex mutex;
    SimModel model;       // guarded by mutex
    SimFaults faults;     // guarded by mutex
    std::mt19937 faultRng;
    std::thread thread;

    // Serving thread only.
    QByteArray rx;
    std::vector<SimClock::time_point> rxArrival;  // when each byte has fully arrived
    SimClock::time_point lastRead{};
    SimClock::time_point inLineFree{};
    SimClock::time_point outLineFree{};

    void run();
    void receive(SimClock::time_point now);
    bool processFrames();
    void consume(int n);
    SimReply dispatch(const SimFrame& frame, SimClock::time_point now, bool* discard);
    bool send(SimReply reply);
    // Puts reply bytes on the line at sentAt (now, or their paced time).
    void transmit(const std::uint8_t* data, int count, SimClock::time_point sentAt);
    void recordRequest(const QByteArray& frame, std::uint8_t command);
};

void SimDetector::Impl::run()
{
    SimPreciseTimers();
    for (;;) {
        std::optional<SimClock::time_point> deadline;
        if (!rx.isEmpty())
            deadline = lastRead + kResyncGap;
        const auto woke = pty.waitReadable(deadline);
        if (woke == SimLine::WaitResult::Stopped)
            return;
        if (woke == SimLine::WaitResult::Readable)
            receive(SimClock::now());
        if (!processFrames())
            return;
    }
}

void SimDetector::Impl::receive(SimClock::time_point now)
{
    std::uint8_t buf[512];
    for (;;) {
        const int n = pty.read(buf, int(sizeof buf));
        if (n <= 0)
            break;
        for (int i = 0; i < n; ++i) {
            SimClock::time_point arrival = now;
            if (options.pacing) {
                inLineFree = std::max(inLineFree, now) + kByteTime;
                arrival = inLineFree;
            }
            rx.append(char(buf[i]));
            rxArrival.push_back(arrival);
        }
        lastRead = now;
    }
}

void SimDetector::Impl::consume(int n)
{
    rx.remove(0, n);
    rxArrival.erase(rxArrival.begin(), rxArrival.begin() + n);
}

bool SimDetector::Impl::processFrames()
{
    while (!rx.isEmpty()) {
        SimFrame::Kind kind;
        int length;
        {
            std::lock_guard lock(mutex);
            model.advance(SimClock::now());
            length = SimFrameLength(model, rx, &kind);
        }
        if (length == 0) {
            consume(1);  // starts no frame
            continue;
        }
        if (rx.size() < length) {
            if (SimClock::now() - lastRead < kResyncGap)
                return true;  // wait for the rest
            std::lock_guard lock(mutex);
            if (kind == SimFrame::Kind::Logo) {
                // The logo text never came; read the bytes as commands again.
                model.logoExpected = false;
                continue;
            }
            ++model.counters.framesDropped;
            consume(int(rx.size()));
            return true;
        }
        if (options.pacing && !pty.sleepUntil(rxArrival[std::size_t(length - 1)]))
            return false;

        SimFrame frame;
        frame.kind = kind;
        frame.bytes = rx.left(length);
        const auto* b = reinterpret_cast<const std::uint8_t*>(frame.bytes.constData());
        const bool checkOk = FrameCheck(b, length - 1) == b[length - 1];
        SimReply reply;
        bool discard = false;
        {
            std::lock_guard lock(mutex);
            const auto now = SimClock::now();
            model.advance(now);
            if (checkOk) {
                reply = dispatch(frame, now, &discard);
                consume(length);
            } else if (kind == SimFrame::Kind::Logo) {
                // Not a logo after all: read the bytes as commands again.
                model.logoExpected = false;
                continue;
            } else if (kind == SimFrame::Kind::Probe) {
                // E2 followed by anything but its check byte: drop only the E2.
                if (model.state.awake)
                    ++model.counters.checkErrors;
                consume(1);
                continue;
            } else {
                // A damaged request is refused by silence.
                ++model.counters.checkErrors;
                consume(length);
                continue;
            }
        }
        if (discard)
            pty.discardUnread();
        if (!send(reply))
            return false;
    }
    return true;
}

void SimDetector::Impl::recordRequest(const QByteArray& frame, std::uint8_t command)
{
    SimCounters& c = model.counters;
    ++c.framesReceived;
    ++c.commands[command];
    if (!c.requests.empty() && c.requests.back() == frame)
        ++c.repeatedFrames;
    if (c.requests.size() >= kRequestHistory)
        c.requests.erase(c.requests.begin(), c.requests.begin() + kRequestHistory / 4);
    c.requests.push_back(frame);
}

SimReply SimDetector::Impl::dispatch(const SimFrame& frame, SimClock::time_point now, bool* discard)
{
    SimCounters& c = model.counters;
    const std::uint8_t cmd = frame.command();
    if (frame.kind == SimFrame::Kind::Probe)
        ++c.wakeFrames;
    if (!model.state.awake) {
        // Only wake frames reach a sleeping receiver; a frame cut while it was
        // still awake (it fell asleep meanwhile) goes unheard.
        if (frame.kind != SimFrame::Kind::Probe || faults.silent)
            return SimReply::none();
        bool newSequence = false;
        SimReply r = model.wakeFrame(now, &newSequence);
        // Replies that nobody read before the detector fell asleep must not
        // pass for the answer to this wake-up.
        *discard = newSequence;
        if (!r.bytes.isEmpty() && faults.nakWakeUp)
            r = SimReply::status(kSimNak);
        return r;
    }
    recordRequest(frame.bytes, cmd);
    // A frame the fault plan intercepts is not handled; like every other
    // frame it ends an announcement or a pending logo.
    auto intercept = [&](SimReply r) {
        model.lastFrame = now;
        model.announced = -1;
        model.logoExpected = false;
        return r;
    };
    if (faults.silent || faults.silentCommands.count(cmd))
        return intercept(SimReply::none());
    if (faults.nakCommands.count(cmd))
        return intercept(SimReply::status(kSimNak));
    if (faults.errorCommands.count(cmd))
        return intercept(SimReply::status(kSimError));
    if (faults.zeroStatusCommands.count(cmd))
        return intercept(SimReply::status(Reply::NoAnswer));
    if (cmd == Cmd::ReadBlock && faults.failNextBlockReads > 0) {
        --faults.failNextBlockReads;
        ++c.blockReads;
        return intercept(SimReply::none());
    }
    if (cmd == Cmd::ReadBlock && frame.bytes.size() > 1) {
        auto block = faults.failBlockReads.find(std::uint8_t(frame.bytes[1]));
        if (block != faults.failBlockReads.end() && block->second > 0) {
            --block->second;
            ++c.blockReads;
            return intercept(SimReply::none());
        }
    }
    if (cmd == Cmd::WriteData && model.area == SimArea::Firmware && faults.silentAtFirmwareBlock == frame.param()) {
        faults.silent = true;
        return intercept(SimReply::none());
    }
    // A detector that acknowledges page data and the logo's store but keeps
    // what it held. A write that breaks the protocol is refused as ever.
    const bool pageArea = model.area == SimArea::SettingsPage || model.area == SimArea::SensorPage;
    if (faults.ignoreWrites && cmd == Cmd::WriteData && pageArea && model.announced >= 0 &&
        frame.payloadSize() == model.announced && frame.param() == 0)
        return intercept(SimReply::status(kSimAck));
    if (faults.ignoreWrites && cmd == Cmd::StoreLogo && model.state.logo.size() == 16)
        return intercept(SimReply::status(kSimAck));
    if (cmd == Cmd::WriteData && model.area == SimArea::Firmware && faults.failNextFirmwareBlocks > 0) {
        --faults.failNextFirmwareBlocks;
        return intercept(SimReply::status(kSimNak));
    }
    SimReply r = SimHandleFrame(model, frame, now);
    if (cmd == Cmd::ReadBlock && r.isData && faults.otherBlockNextReads > 0) {
        --faults.otherBlockNextReads;
        SimReply other = SimBlockReply(model, frame.param() + 1);
        if (!other.isData)
            other = SimBlockReply(model, frame.param() - 1);
        if (other.isData)
            r = other;
        else  // an area of one block: its data under another number
            r.setByte(1, std::uint8_t(frame.param() + 1));
    }
    if (faults.wrongEcho && r.isData)
        r.setEcho(std::uint8_t(r.bytes[0] ^ 0x01));
    if (r.isData && faults.hiddenDamageNextReplies > 0 && r.bytes.size() >= 4) {
        // The check byte follows the XOR of the frame, which two bytes with
        // the same bits flipped leave as it was.
        --faults.hiddenDamageNextReplies;
        const auto last = r.bytes.size() - 2;
        r.bytes[last] = char(r.bytes[last] ^ 0x5A);
        r.bytes[last - 1] = char(r.bytes[last - 1] ^ 0x5A);
    }
    if (faults.ackWithEc && !r.isData && r.bytes == SimReply::status(kSimAck).bytes)
        r.bytes[1] = char(Reply::AckVariantCheck);
    if (auto it = faults.commandDelayMs.find(cmd); it != faults.commandDelayMs.end())
        r.delayMs = it->second;
    return r;
}

bool SimDetector::Impl::send(SimReply reply)
{
    if (reply.bytes.isEmpty())
        return true;
    double dropRate, garbleRate;
    int delayMs;
    {
        std::lock_guard lock(mutex);
        ++model.counters.repliesSent;
        const bool lineFaultsOn =
            !faults.lineFaultsFromCommand || model.counters.commands[*faults.lineFaultsFromCommand] > 0;
        dropRate = lineFaultsOn ? faults.dropRate : 0.0;
        garbleRate = lineFaultsOn ? faults.garbleRate : 0.0;
        delayMs = faults.replyDelayMs + reply.delayMs;
    }
    auto start = SimClock::now();
    if (delayMs > 0) {
        start += std::chrono::milliseconds(delayMs);
        if (!pty.sleepUntil(start))
            return false;
    }
    // Faults on the way out, byte by byte.
    std::vector<std::uint8_t> out;
    std::vector<bool> lost;
    int dropped = 0, garbled = 0;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    for (char ch : reply.bytes) {
        std::uint8_t byte = std::uint8_t(ch);
        bool drop = false;
        if (dropRate > 0 && chance(faultRng) < dropRate) {
            drop = true;
            ++dropped;
        } else if (garbleRate > 0 && chance(faultRng) < garbleRate) {
            byte = std::uint8_t(byte ^ std::uint8_t(1 + faultRng() % 255));
            ++garbled;
        }
        out.push_back(byte);
        lost.push_back(drop);
    }
    if (dropped || garbled) {
        std::lock_guard lock(mutex);
        model.counters.bytesDropped += dropped;
        model.counters.bytesGarbled += garbled;
    }
    if (!options.pacing) {
        std::vector<std::uint8_t> kept;
        for (std::size_t i = 0; i < out.size(); ++i)
            if (!lost[i])
                kept.push_back(out[i]);
        transmit(kept.data(), int(kept.size()), start);
        return true;
    }
    // Each byte is handed over when its last bit would have left the line.
    auto t = std::max(start, outLineFree);
    for (std::size_t i = 0; i < out.size(); ++i) {
        t += kByteTime;
        if (!pty.sleepUntil(t))
            return false;
        if (!lost[i])
            transmit(&out[i], 1, t);
    }
    outLineFree = t;
    return true;
}

void SimDetector::Impl::transmit(const std::uint8_t* data, int count, SimClock::time_point sentAt)
{
    if (delay)
        delay->send(data, count, sentAt);
    else
        pty.write(data, count);
}

SimDetector::SimDetector() : SimDetector(Options{}) {}

SimDetector::SimDetector(const Options& options, SimTransport transport)
    : d(std::make_unique<Impl>(options, transport))
{
    d->thread = std::thread([this] { d->run(); });
}

SimDetector::~SimDetector()
{
    d->pty.stop();
    if (d->thread.joinable())
        d->thread.join();
}

QString SimDetector::slavePath() const
{
    return d->pty.devicePath();
}

const SimDetector::Options& SimDetector::options() const
{
    return d->options;
}

void SimDetector::setFaults(const SimFaults& faults)
{
    std::lock_guard lock(d->mutex);
    d->faults = faults;
}

SimCounters SimDetector::counters() const
{
    std::lock_guard lock(d->mutex);
    return d->model.counters;
}

void SimDetector::withState(const std::function<void(SimState&)>& f)
{
    std::lock_guard lock(d->mutex);
    const auto now = SimClock::now();
    d->model.advance(now);
    const bool wasAwake = d->model.state.awake;
    f(d->model.state);
    d->model.stateChanged(wasAwake, now);
}

SimState SimDetector::state() const
{
    std::lock_guard lock(d->mutex);
    d->model.advance(SimClock::now());
    return d->model.state;
}
