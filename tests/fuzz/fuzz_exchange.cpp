// The link's exchange and reply classifier over a port whose far side is a
// scripted detector, on a virtual clock: the link's waits, time-outs and
// settles pass no real time (the fuzz build links this target with the
// monotonic clock and the link's sleeps wrapped, see CMakeLists.txt).
//
// Input: a header of 6 bytes (byte 0: the line's round trip, 0 to 50 ms;
// byte 1: how long the detector sleeps after the first wake frame, in ms;
// bytes 2-5: the seed of its identity, pages and readings), then one stream
// read in the order things happen: an operation byte (low four bits: which,
// high four: its parameter) whenever the conversation starts its next
// operation, and an answer of three bytes whenever the detector receives a
// command frame (kind, parameter, timing: chunk size in the low four bits,
// the bridge's hold in ms in the high four). An answer missing at the end of
// the input is a well-formed one. Every conversation starts with the wake-up
// and ends with Disconnect.
//
// The detector receives every frame as written and answers after the round
// trip, in chunks that the bridge holds up to 15 ms; its answer may be
// well-formed, a refusal, silence, a reply with bytes missing, one byte
// garbled, noise after or before it, a well-formed reply for something else,
// a reply that arrives after the link gave up on it (by at most 15 ms), or a
// port error.
// Every byte it sends is tagged with the request it answers and its place in
// the well-formed reply.
//
// Properties: every result is one of the link's codes; the reply bytes the
// link holds are the bytes the port gave it since the request, less status
// pairs skipped in front; an accepted reply passes the frame check, the echo
// rule and the block number, and is the well-formed reply to its own request
// byte for byte (a late reply, a wake frame's answer or a reply to another
// request is never credited), unless the reply contains noise or garbled
// bytes that a one-byte check cannot tell from a reply (after which the
// conversation is no longer judged); a well-formed reply alone on a quiet
// line is accepted; an incomplete reply is given up at its time-out, never
// before, and no exchange runs past it; an identity or page read that
// returns OK gives the detector's bytes; a page or firmware write that returns
// OK left its bytes in the detector.
#include <chrono>
#include <cstring>
#include <deque>
#include <vector>

#include "CommandCodes.h"
#include "FuzzSupport.h"
#include "GlobalUtils.h"
#include "SGDComms.h"
#include "Sequences.h"

// ---------------------------------------------------------------------------
// The virtual clock. The fuzz build links this target with
// --wrap for steady_clock::now, LinkPlatform::SleepUntil and DelaySeconds:
// while g_virtual is set, the link's calls reach these instead; libFuzzer's
// own clock and everything outside a conversation keep the real ones.

namespace {
bool g_virtual = false;
SteadyClock::time_point g_now{};
}  // namespace

// A time point of one 64-bit count is returned as that count (x86-64 and
// AArch64 calling conventions), which C linkage can name.
extern "C" SteadyClock::rep __real__ZNSt6chrono3_V212steady_clock3nowEv();
extern "C" SteadyClock::rep __wrap__ZNSt6chrono3_V212steady_clock3nowEv()
{
    return g_virtual ? g_now.time_since_epoch().count() : __real__ZNSt6chrono3_V212steady_clock3nowEv();
}

extern "C" void __real__ZN12LinkPlatform10SleepUntilENSt6chrono10time_pointINS0_3_V212steady_clockENS0_8durationIlSt5ratioILl1ELl1000000000EEEEEE(
    SteadyClock::time_point deadline);
extern "C" void __wrap__ZN12LinkPlatform10SleepUntilENSt6chrono10time_pointINS0_3_V212steady_clockENS0_8durationIlSt5ratioILl1ELl1000000000EEEEEE(
    SteadyClock::time_point deadline)
{
    if (!g_virtual)
        return __real__ZN12LinkPlatform10SleepUntilENSt6chrono10time_pointINS0_3_V212steady_clockENS0_8durationIlSt5ratioILl1ELl1000000000EEEEEE(
            deadline);
    g_now = std::max(g_now, deadline);
}

extern "C" void __real__Z12DelaySecondsf(float seconds);
extern "C" void __wrap__Z12DelaySecondsf(float seconds)
{
    if (!g_virtual)
        return __real__Z12DelaySecondsf(seconds);
    if (seconds > 0)
        g_now += std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

constexpr auto kByteTime = nanoseconds(86806);  // 10 bits at 115200 baud
const SteadyClock::time_point kStart(hours(1000));

// LUMARO_FUZZ_TRACE=1: the answers and the link's trace lines on the virtual
// clock, for reading a found input.
bool TraceWanted()
{
    static const bool trace = qEnvironmentVariableIntValue("LUMARO_FUZZ_TRACE") == 1;
    return trace;
}
double VirtualMs() { return duration<double, std::milli>(g_now - kStart).count(); }

std::uint32_t Mix(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Bytes the detector holds, derived from the input's seed.
void FillBytes(std::uint8_t* out, int n, std::uint32_t seed)
{
    for (int i = 0; i < n; ++i)
        out[i] = std::uint8_t(Mix(seed + std::uint32_t(i) * 0x9e3779b9U) >> 24);
}

QByteArray Framed(QByteArray bytes)
{
    bytes.append(char(FrameCheck(reinterpret_cast<const std::uint8_t*>(bytes.constData()), int(bytes.size()))));
    return bytes;
}

const QByteArray kAck = Framed(QByteArray(1, char(Reply::Ack)));
const QByteArray kNak = Framed(QByteArray(1, char(Reply::Nak)));

int ReplyLength(std::uint8_t command)
{
    if (command == Cmd::ReadBlock)
        return Reply::BlockLength;
    if (command == Cmd::ReadDeviceInfo)
        return Reply::DeviceInfoLength;
    if (command >= Cmd::ChannelValue && command < Cmd::ChannelValue + Cmd::ChannelCount)
        return Reply::ChannelValueLength;
    return Reply::StatusLength;
}

// The input, read from one cursor in the order the conversation needs it.
class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool exhausted() const { return m_at >= m_size; }
    std::uint8_t next()
    {
        return m_at < m_size ? m_data[m_at++] : 0;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 6;
};

// Where a byte on the line came from.
struct Tag {
    int request;  // index of the frame it answers
    int pos;      // its place in that frame's well-formed reply; kFault or kOther otherwise
};
constexpr int kFault = -1;  // noise or a garbled byte
constexpr int kOther = -2;  // part of a well-formed reply that is not the right one

struct Arrival {
    SteadyClock::time_point at;
    std::uint8_t byte;
    Tag tag;
};

// What the detector holds and how it answers: the identity, both pages, the
// event log, the data frame stored last and the selected area.
struct Detector {
    enum class Area { None, Settings, Sensor, EventLog, Firmware };
    std::uint32_t seed = 0;
    DeviceInfo info{};
    WirePage settings{}, sensor{};
    std::uint8_t eventLog[384] = {};
    Area area = Area::None;
    int announced = -1;
    QByteArray stored;  // the data frame (parameter, then data) stored last

    void init(std::uint32_t s)
    {
        seed = s;
        FillBytes(reinterpret_cast<std::uint8_t*>(&info), sizeof info, seed);
        info.ModelCode = 1;
        FillBytes(settings.data(), 128, seed ^ 0x5F);
        FillBytes(sensor.data(), 128, seed ^ 0x50);
        FillBytes(eventLog, sizeof eventLog, seed ^ 0x61);
    }

    int blocks() const
    {
        switch (area) {
        case Area::Settings:
        case Area::Sensor: return 1;
        case Area::EventLog: return 3;
        default: return 0;
        }
    }
    const std::uint8_t* block(int b) const
    {
        switch (area) {
        case Area::Settings: return settings.data();
        case Area::Sensor: return sensor.data();
        default: return eventLog + 128 * b;
        }
    }

    // Handles a request frame as written and returns its well-formed reply.
    QByteArray handle(const QByteArray& frame)
    {
        const auto* f = reinterpret_cast<const std::uint8_t*>(frame.constData());
        const int n = int(frame.size());
        if (n < 2 || FrameCheck(f, n - 1) != f[n - 1])
            return kNak;
        const std::uint8_t command = f[0], parameter = n >= 3 ? f[1] : 0;
        const int wasAnnounced = announced;
        announced = -1;
        switch (command) {
        case Cmd::SelectSettingsPage: area = Area::Settings; return kAck;
        case Cmd::SelectSensorPage: area = Area::Sensor; return kAck;
        case Cmd::SelectEventLog: area = Area::EventLog; return kAck;
        case Cmd::BeginFirmwareUpgrade: area = Area::Firmware; return kAck;
        case Cmd::EndFirmwareUpgrade:
        case Cmd::SignOff: return kAck;
        case Cmd::ReadDeviceInfo:
            return Framed(QByteArray(1, char(command)) + QByteArray(reinterpret_cast<const char*>(&info), sizeof info));
        case Cmd::ReadBlock:
            if (parameter >= blocks())
                return kNak;
            return Framed(QByteArray(1, char(Reply::BlockEcho)) + QByteArray(1, char(parameter)) +
                          QByteArray(reinterpret_cast<const char*>(block(parameter)), 128));
        case Cmd::AnnounceWrite:
            announced = parameter;
            return kAck;
        case Cmd::WriteData: {
            const int length = n - 3;
            if (length != wasAnnounced)
                return kNak;
            if (area != Area::None)
                stored = frame.mid(1, length + 1);
            if (area == Area::Settings || area == Area::Sensor) {
                std::memcpy((area == Area::Settings ? settings : sensor).data(), f + 2, std::size_t(length));
                return kAck;
            }
            return area == Area::Firmware && length == 128 ? kAck : kNak;
        }
        default:
            if (command >= Cmd::ChannelValue && command < Cmd::ChannelValue + Cmd::ChannelCount) {
                std::uint8_t value[6];
                FillBytes(value, 6, seed ^ command);
                return Framed(QByteArray(1, char(command)) + QByteArray(reinterpret_cast<const char*>(value), 6));
            }
            return kNak;
        }
    }
};

// The port: the detector's answers reach it at their virtual arrival times;
// a read hands out what has arrived, a wait moves the virtual clock to the
// next arrival or the deadline. Records what it gave the link since the last
// request, with the tags.
class ScriptPort final : public SerialPort {
public:
    ScriptPort(Script& script, Detector& detector, int roundTripMs, int wakeDelayMs)
        : m_script(script), m_detector(detector), m_roundTrip(milliseconds(roundTripMs)),
          m_wakeDelay(milliseconds(wakeDelayMs))
    {
    }

    // The request the link wrote last, its command byte and its well-formed reply.
    int request = -1;
    std::uint8_t command = 0, parameter = 0;
    QByteArray goodReply;
    bool goodAnswer = false;  // the detector answered it with its well-formed reply, on time
    SteadyClock::time_point writtenAt{};
    std::vector<std::uint8_t> given;
    std::vector<Tag> givenTags;

    void open(const QString& name, const LineSettings&) override
    {
        m_open = true;
        m_name = name;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    void purgeInput() override
    {
        while (!m_line.empty() && m_line.front().at <= g_now)
            m_line.pop_front();
    }
    int write(const std::uint8_t* data, int count) override
    {
        FUZZ_CHECK(count > 0 && count <= 1024, "a frame the buffers hold is written");
        const QByteArray frame(reinterpret_cast<const char*>(data), count);
        ++request;
        given.clear();
        givenTags.clear();
        command = data[0];
        parameter = count >= 3 ? data[1] : 0;
        writtenAt = g_now;
        goodAnswer = false;
        const auto received = g_now + count * kByteTime;
        if (frame == QByteArray("\xE2\x95\x00", 3)) {
            if (!m_firstWake)
                m_firstWake = g_now;
            if (g_now >= *m_firstWake + m_wakeDelay)
                schedule(received + m_roundTrip, kAck, request, 0);
            goodReply = kAck;
            return count;
        }
        const std::uint8_t kind = m_script.next(), param = m_script.next(), timing = m_script.next();
        if (TraceWanted())
            std::fprintf(stderr, "%10.3f ms request %d: answer kind %d, parameter %d, chunks of %d held %d ms\n",
                         VirtualMs(), request, kind & 0x0F, param, timing & 0x0F, timing >> 4);
        const int hi = kind >> 4;
        if ((kind & 0x0F) == 15 && (hi & 1)) {
            goodReply.clear();
            throw PortError(ErrorKind::Other, 5, QStringLiteral("write failed"), m_name);
        }
        goodReply = m_detector.handle(frame);
        const int length = int(goodReply.size());
        std::vector<std::uint8_t> bytes(goodReply.begin(), goodReply.end());
        std::vector<Tag> tags;
        for (int i = 0; i < length; ++i)
            tags.push_back({request, i});
        auto noise = [&](int n, std::uint32_t salt) {
            std::vector<std::uint8_t> out(std::size_t(n), 0);
            FillBytes(out.data(), n, Mix(m_detector.seed ^ salt ^ (std::uint32_t(request) << 8)));
            return out;
        };
        const auto start = received + m_roundTrip;
        switch (kind & 0x0F) {
        case 6: bytes.assign(kNak.begin(), kNak.end()); markAll(tags, kOther); break;
        case 7: bytes.clear(); tags.clear(); break;
        case 8: {  // bytes missing
            const int at = param % length, n = std::min(hi % 4 + 1, length - at);
            bytes.erase(bytes.begin() + at, bytes.begin() + at + n);
            tags.erase(tags.begin() + at, tags.begin() + at + n);
            break;
        }
        case 9: {  // one byte garbled
            const int at = param % length;
            bytes[std::size_t(at)] ^= hi ? std::uint8_t(hi * 16 + (param & 0x0F)) : std::uint8_t(1 << (param & 7));
            tags[std::size_t(at)].pos = kFault;
            break;
        }
        case 10:  // noise after the reply
            for (std::uint8_t b : noise(hi + 1, param)) {
                bytes.push_back(b);
                tags.push_back({request, kFault});
            }
            break;
        case 11: {  // noise before the reply
            const auto n = noise(hi % 4 + 1, param);
            bytes.insert(bytes.begin(), n.begin(), n.end());
            tags.insert(tags.begin(), n.size(), Tag{request, kFault});
            break;
        }
        case 12: {  // another status
            static const char* const kOthers[] = {"\x41\x0C", "\x00\x07", "\xE2\x95"};
            bytes.assign(kOthers[hi % 3], kOthers[hi % 3] + 2);
            markAll(tags, kOther);
            tags.resize(2, Tag{request, kOther});
            break;
        }
        case 13: {  // a well-formed reply that is not the right one
            QByteArray other = kNak;
            if (command == Cmd::ReadBlock && length == Reply::BlockLength) {
                other = goodReply.left(length - 1);
                other[1] = char(std::uint8_t(other[1]) + 1 + hi);
                other = Framed(other);
            } else if (length > Reply::StatusLength) {
                other = goodReply.left(length - 1);
                other[0] = char(std::uint8_t(other[0]) ^ (hi | 1));
                other = Framed(other);
            }
            bytes.assign(other.begin(), other.end());
            tags.assign(bytes.size(), Tag{request, kOther});
            break;
        }
        case 14:  // after the link gave up on it: its first chunk within 15 ms of the exchange's end
            m_late = Late{bytes, tags, timing, milliseconds(param % 16)};
            return count;
        case 15: m_failRead = true; break;
        default: goodAnswer = true; break;
        }
        scheduleChunks(start, bytes, tags, timing);
        return count;
    }
    // The link's exchange ended: a late answer to it is on its way now.
    void exchangeEnded()
    {
        if (m_late) {
            scheduleChunks(g_now + m_late->delay, m_late->bytes, m_late->tags, m_late->timing, true);
            m_late.reset();
        }
    }
    int read(std::uint8_t* buffer, int max) override
    {
        if (m_failRead) {
            m_failRead = false;
            throw PortError(ErrorKind::Other, 5, QStringLiteral("read failed"), m_name);
        }
        FUZZ_CHECK(max >= 0 && max <= 1024, "a read asks for no more than a buffer holds");
        int n = 0;
        while (n < max && !m_line.empty() && m_line.front().at <= g_now) {
            buffer[n++] = m_line.front().byte;
            given.push_back(m_line.front().byte);
            givenTags.push_back(m_line.front().tag);
            m_line.pop_front();
        }
        return n;
    }
    bool waitReadable(SteadyClock::time_point deadline) override
    {
        if (!m_line.empty() && m_line.front().at <= std::max(g_now, deadline)) {
            g_now = std::max(g_now, m_line.front().at);
            return true;
        }
        g_now = std::max(g_now, deadline);
        return false;
    }
    QString deviceName() const override { return m_name; }

private:
    static void markAll(std::vector<Tag>& tags, int pos)
    {
        for (Tag& t : tags)
            t.pos = pos;
    }
    void schedule(SteadyClock::time_point at, const QByteArray& bytes, int req, int hold)
    {
        std::vector<std::uint8_t> b(bytes.begin(), bytes.end());
        std::vector<Tag> tags;
        for (int i = 0; i < int(b.size()); ++i)
            tags.push_back({req, i});
        scheduleChunks(at, b, tags, std::uint8_t(hold));
    }
    // Bytes leave the detector at the line's rate from start on; the bridge
    // hands them on in chunks of the timing's size, each held up to 15 ms (or
    // the first chunk arrives at start). Arrivals keep their order on the line.
    void scheduleChunks(SteadyClock::time_point start, const std::vector<std::uint8_t>& bytes,
                        const std::vector<Tag>& tags, std::uint8_t timing, bool firstChunkAtStart = false)
    {
        const int size = timing & 0x0F ? timing & 0x0F : int(bytes.size());
        const auto hold = milliseconds(timing >> 4);
        if (firstChunkAtStart && !bytes.empty())
            start -= std::min(int(bytes.size()), size) * kByteTime + hold;
        for (int i = 0; i < int(bytes.size()); i += size) {
            const int end = std::min(int(bytes.size()), i + size);
            auto at = start + end * kByteTime + hold;
            for (int j = i; j < end; ++j) {
                auto slot = std::lower_bound(m_line.begin(), m_line.end(), at,
                                             [](const Arrival& a, SteadyClock::time_point t) { return a.at <= t; });
                m_line.insert(slot, Arrival{at, bytes[std::size_t(j)], tags[std::size_t(j)]});
            }
        }
    }

    Script& m_script;
    Detector& m_detector;
    SteadyClock::duration m_roundTrip, m_wakeDelay;
    std::optional<SteadyClock::time_point> m_firstWake;
    struct Late {
        std::vector<std::uint8_t> bytes;
        std::vector<Tag> tags;
        std::uint8_t timing;
        SteadyClock::duration delay;
    };
    std::optional<Late> m_late;
    std::deque<Arrival> m_line;
    bool m_failRead = false;
    bool m_open = false;
    QString m_name;
};

bool IsLinkCode(LinkResult r)
{
    switch (r) {
    case LR::Success:
    case LR::NoWakeUp:
    case LR::PortError:
    case LR::NoResponse:
    case LR::Nak:
    case LR::Error:
    case LR::CheckError: return true;
    default: return false;
    }
}

// Judges every exchange as it ends (the link's reply trace).
struct Judge {
    ScriptPort& port;
    bool judged = true;  // false once a reply the check cannot tell was accepted
    int exchanges = 0;

    void exchangeEnded(TComSGD& link)
    {
        ++exchanges;
        port.exchangeEnded();
        const LinkResult r = link.LastExchange();
        FUZZ_CHECK(IsLinkCode(r), "an exchange gives one of the link's codes, not " + std::to_string(r));
        const auto held = link.ReplyBytes();
        const std::size_t n = held.size();
        FUZZ_CHECK(n <= 1024 && n <= port.given.size(), "the reply bytes are bytes the port gave");
        const std::size_t skipped = port.given.size() - n;
        if (r == LR::PortError)
            return;
        FUZZ_CHECK(std::equal(held.begin(), held.end(), port.given.begin() + std::ptrdiff_t(skipped)),
                   "the reply is the bytes the port gave since the request, less a lead skipped");
        for (std::size_t i = 0; i + 1 < skipped; i += 2) {
            const std::uint8_t b0 = port.given[i], b1 = port.given[i + 1];
            const bool status = b0 == Reply::Ack || b0 == Reply::Nak || b0 == Reply::NoAnswer || b0 == Reply::ProbeEcho;
            FUZZ_CHECK((status && FrameCheck(&b0, 1) == b1) || (b0 == Reply::Ack && b1 == Reply::AckVariantCheck),
                       "only status pairs are skipped in front of a reply");
        }
        FUZZ_CHECK(skipped % 2 == 0, "skipped bytes come in pairs");

        const int L = ReplyLength(port.command);
        // The time-out is kept: an incomplete reply is given up at it, never
        // before, and no exchange runs past it (but for the 1 ms settle).
        const auto timeout = port.command == Cmd::EndFirmwareUpgrade ? milliseconds(3000) : milliseconds(100);
        const auto took = g_now - port.writtenAt;
        FUZZ_CHECK(took <= timeout + 1ms + 10us, "an exchange ends by its time-out");
        if (int(n) < L)
            FUZZ_CHECK(r == LR::NoResponse && took >= timeout, "an incomplete reply is given up at the time-out");
        const auto* tags = port.givenTags.data() + skipped;
        bool genuine = int(n) >= L;
        for (int i = 0; genuine && i < L; ++i)
            genuine = tags[i].request == port.request && tags[i].pos == i;

        // A well-formed reply alone on a quiet line is taken.
        if (judged && port.goodAnswer && genuine && skipped == 0 && int(n) == L && !port.goodReply.isEmpty())
            FUZZ_CHECK(r == (port.goodReply == kNak ? LinkResult(LR::Nak) : LinkResult(LR::Success)),
                       "the well-formed reply " + Show(port.goodReply) + " alone on the line is accepted, not " +
                           std::to_string(r));
        if (r != LR::Success)
            return;

        FUZZ_CHECK(int(n) >= L, "an accepted reply is whole");
        const QByteArray reply(reinterpret_cast<const char*>(held.data()), L);
        if (L == Reply::StatusLength) {
            FUZZ_CHECK(reply == kAck || reply == QByteArray("\xEA\xEC", 2), "an accepted status is an acknowledgement");
        } else {
            const std::uint8_t echo = port.command == Cmd::ReadBlock ? Reply::BlockEcho : port.command;
            FUZZ_CHECK(FrameCheck(held.data(), L - 1) == held[std::size_t(L - 1)], "an accepted reply passes its check");
            FUZZ_CHECK(held[0] == echo, "an accepted reply carries its echo");
            if (port.command == Cmd::ReadBlock)
                FUZZ_CHECK(held[1] == port.parameter, "an accepted block is the one asked for");
        }
        if (!judged)
            return;
        if (genuine) {
            FUZZ_CHECK(reply == port.goodReply, "the reply credited is the detector's, byte for byte");
            return;
        }
        bool fault = false;
        for (int i = 0; i < L; ++i) {
            // Noise is noise whichever reply it trailed: noise behind one reply
            // that happens to form a valid status or reply for the next request
            // is as invisible to the one-byte check as noise inside it.
            FUZZ_CHECK(tags[i].pos == kFault || (tags[i].request == port.request && tags[i].pos != kOther),
                       "a reply accepted for request " + std::to_string(port.request) + " holds no byte of request " +
                           std::to_string(tags[i].request) + "'s reply (pos " + std::to_string(tags[i].pos) +
                           "): " + Show(reply));
            fault = fault || tags[i].pos == kFault;
        }
        FUZZ_CHECK(fault, "bytes of the right reply are taken in their order: " + Show(reply));
        // The acknowledgement with a garbled check byte is accepted as one.
        if (L == Reply::StatusLength && tags[0].pos == 0 && port.goodReply == kAck)
            return;
        // Noise or a garbled byte that passes the one-byte check: from here on
        // the link's view of the line may be off.
        judged = false;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 6)
        return 0;
    Script script(data, size);
    Detector detector;
    std::uint32_t seed;
    std::memcpy(&seed, data + 2, 4);
    detector.init(seed);

    g_virtual = true;
    g_now = kStart;
    auto* portPtr = new ScriptPort(script, detector, data[0] % 51, data[1]);
    ScriptPort& port = *portPtr;
    {
        TComSGD link{std::unique_ptr<SerialPort>(portPtr)};
        Judge judge{port};
        link.OnTrace = [&](TComSGD* l, const QString& text, const QDateTime&) {
            if (TraceWanted())
                std::fprintf(stderr, "%10.3f ms %s\n", VirtualMs(), qPrintable(text));
            if (text.startsWith(QLatin1String("[READ] ")))
                judge.exchangeEnded(*l);
        };
        link.OpenPort(1);
        LinkResult last = link.WakeUp(5.0f);
        FUZZ_CHECK(last == LR::Success, "a detector that answers every wake frame is woken");
        auto check = [&](LinkResult r, const char* op) {
            FUZZ_CHECK(IsLinkCode(r), std::string(op) + " gives one of the link's codes, not " + std::to_string(r));
            last = r;
        };
        while (!script.exhausted()) {
            const std::uint8_t op = script.next();
            const int param = op >> 4;
            switch (op & 0x0F) {
            case 0: {
                DeviceInfo info{};
                check(link.ReadDeviceInfo(info), "ReadDeviceInfo");
                if (last == LR::Success && judge.judged)
                    FUZZ_CHECK(std::memcmp(&info, &detector.info, sizeof info) == 0, "the identity read is the detector's");
                break;
            }
            case 1:
            case 2: {
                const bool settings = (op & 0x0F) == 1;
                SettingsPage s{};
                SensorPage p{};
                check(settings ? link.ReadSettingsPage(s) : link.ReadSensorPage(p), "a page read");
                if (last == LR::Success && judge.judged) {
                    const WirePage read = settings ? EncodeSettingsPage(s) : EncodeSensorPage(p);
                    FUZZ_CHECK(read == (settings ? detector.settings : detector.sensor), "a page read is the detector's page");
                }
                break;
            }
            case 3:
            case 4: {
                static const std::uint8_t kExtents[] = {8, 10, 22, 33, 53, 128};
                const bool settings = (op & 0x0F) == 3;
                const std::uint8_t n = kExtents[param % 6];
                WirePage page;
                FillBytes(page.data(), 128, Mix(seed + std::uint32_t(param) + 77));
                check(settings ? link.WriteSettingsPage(page, n) : link.WriteSensorPage(page, n), "a page write");
                if (last == LR::Success && judge.judged)
                    FUZZ_CHECK(detector.stored == QByteArray(1, 0) + QByteArray(reinterpret_cast<const char*>(page.data()), n) &&
                                   std::memcmp((settings ? detector.settings : detector.sensor).data(), page.data(), n) == 0,
                               "a page write that returns OK left its bytes in the detector's page");
                break;
            }
            case 5: check(link.BeginFirmwareUpgrade(), "BeginFirmwareUpgrade"); break;
            case 6: {
                const std::uint8_t block = std::uint8_t(param * 17);
                std::uint8_t bytes[128];
                FillBytes(bytes, 128, Mix(seed ^ (0x1000U + block)));
                check(link.WriteFirmwareBlock(block, bytes), "WriteFirmwareBlock");
                if (last == LR::Success && judge.judged)
                    FUZZ_CHECK(detector.stored == QByteArray(1, char(block)) + QByteArray(reinterpret_cast<const char*>(bytes), 128),
                               "a firmware block that returns OK is the data the detector stored last");
                break;
            }
            case 7: check(link.EndFirmwareUpgrade(), "EndFirmwareUpgrade"); break;
            case 8: {
                SensorValue v{};
                check(link.ReadSensorValue(v, std::uint8_t(param)), "ReadSensorValue");
                break;
            }
            case 9: {
                SettingsPage s{};
                SensorPage p{};
                check(ReadPagesWithRetries(link, s, p), "ReadPagesWithRetries");
                if (last == LR::Success && judge.judged) {
                    FUZZ_CHECK(EncodeSettingsPage(s) == detector.settings && EncodeSensorPage(p) == detector.sensor,
                               "both pages read are the detector's");
                }
                break;
            }
            case 10: {
                LogImage image{};
                check(link.ReadLog(Cmd::SelectEventLog, image, 384), "ReadLog");
                if (last == LR::Success && judge.judged)
                    FUZZ_CHECK(image.Length == 384 && std::memcmp(image.Data, detector.eventLog, 384) == 0,
                               "the event log read is the detector's");
                break;
            }
            default: break;
            }
        }
        link.Disconnect(last);
    }
    g_virtual = false;
    return 0;
}
